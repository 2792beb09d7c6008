// tervik run as a user runs it, on files that try to break it: for each,
// the exact standard output, the exit status (0 only when the output was
// written) and that no file already in the folder changed (bytes, mode).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folder_snapshot.h"
#include "hostile_files.h"
#include "run_limited.h"
#include "support/temp_dir.h"
#include "time_line.h"

namespace {

struct Paths {
  std::string in;
  std::string out;
};

enum class Input { File, Folder, Pipe };
enum class Output { New, InMissingFolder, Folder, ReadOnlyFile, SameAsInput, DevFull };
enum class User { Current, Unprivileged };

struct HostileCase {
  const char *name;
  Input input;
  std::string bytes;  // the input file's content (or what goes through the pipe)
  Output output;
  // Standard output before the time line; `timeLine` says whether one follows.
  std::function<std::string(const Paths &)> message;
  bool timeLine;
  int exitStatus;
  User user = User::Current;
  long long fileSizeLimit = -1;
};

const std::string kValid = "P6\n4 3\n255\n" + hostilePixels(36);
const std::string kValid32 = "P6\n32 32\n255\n" + hostilePixels(3 * 32 * 32);

std::string none(const Paths &) { return ""; }
std::string allocation(const Paths &p) { return refusalMessage(Refusal::Allocation, p.in); }
std::string incomplete(const Paths &p) { return refusalMessage(Refusal::Incomplete, p.in); }
std::string cannotOpen(const Paths &p) { return "\nN\xe3o foi possivel abrir o arquivo " + p.out + "\n"; }
std::string cannotWrite(const Paths &p) { return "\nNao foi possivel gravar o arquivo " + p.out + "\n"; }
std::string written(const Paths &p) { return "\nO " + p.out + " foi gerado com sucesso.\n"; }

bool runningAsRoot() { return geteuid() == 0; }

// What only tervik meets: inputs that are not plain files, sizes its build
// refuses, and every way of failing to write the output.
const HostileCase kTervikCases[] = {
    {"FolderAsInput", Input::Folder, "", Output::New, none, false, 1},
    // After the magic line a carriage return is white space, and the one
    // separator byte after the maximum leaves the line feed as pixel data.
    {"CrLfAfterMagicLine", Input::File, "P6\n4 3\r\n255\r\n" + hostilePixels(35), Output::New,
     written, true, 0},
    {"ZeroWidth", Input::File, "P6\n0 3\n255\n", Output::New, allocation, false, 1},
    {"NegativeHeight", Input::File, "P6\n4 -3\n255\n" + hostilePixels(36), Output::New, allocation,
     false, 1},
    // A pipe has no size to check beforehand: the end shows up while reading.
    {"TruncatedThroughPipe", Input::Pipe, "P6\n4 3\n255\n" + hostilePixels(20), Output::New,
     incomplete, false, 1},
    {"OutputInMissingFolder", Input::File, kValid, Output::InMissingFolder, cannotOpen, true, 1},
    {"OutputIsFolder", Input::File, kValid, Output::Folder, cannotOpen, true, 1},
    {"OutputOntoReadOnlyFileUnprivileged", Input::File, kValid, Output::ReadOnlyFile, cannotOpen,
     true, 1, User::Unprivileged},
    // Root may write any file: there the read-only file is replaced (keeping
    // its mode), exactly as access(W_OK) predicts for the caller.
    {"OutputOntoReadOnlyFileAsCaller", Input::File, kValid, Output::ReadOnlyFile,
     [](const Paths &p) { return runningAsRoot() ? written(p) : cannotOpen(p); }, true,
     runningAsRoot() ? 0 : 1},
    {"SameInputAndOutputWriteFails", Input::File, kValid32, Output::SameAsInput, cannotWrite, true,
     1, User::Current, 1024},
    {"OutputToFullDevice", Input::File, kValid, Output::DevFull, cannotWrite, true, 1},
    {"ValidInputForComparison", Input::File, kValid, Output::New, written, true, 0},
};

// The files both programs refuse, run as tervik IN OUT, and tervik's own.
std::vector<HostileCase> allCases() {
  std::vector<HostileCase> cases;
  for (const UnreadableFile &file : unreadableFiles()) {
    const Refusal refusal = file.refusal;
    cases.push_back({file.name, Input::File, file.bytes, Output::New,
                     [refusal](const Paths &p) { return refusalMessage(refusal, p.in); }, false, 1});
  }
  cases.insert(cases.end(), std::begin(kTervikCases), std::end(kTervikCases));
  return cases;
}

// Test names and failure messages show the case by its name.
void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.name; }

class TervikHostile : public ::testing::TestWithParam<HostileCase> {
 protected:
  // Lays out the input and output the case asks for.
  Paths prepare(const HostileCase &c) {
    Paths p{folder_.file("in.ppm"), folder_.file("out.ppm")};
    switch (c.input) {
      case Input::File: writeFile(p.in, c.bytes); break;
      case Input::Folder: std::filesystem::create_directory(p.in); break;
      case Input::Pipe: EXPECT_EQ(mkfifo(p.in.c_str(), 0644), 0); break;
    }
    switch (c.output) {
      case Output::New: break;
      case Output::InMissingFolder: p.out = folder_.file("missing/out.ppm"); break;
      case Output::Folder: std::filesystem::create_directory(p.out); break;
      case Output::ReadOnlyFile:
        writeFile(p.out, "keep me\n");
        chmod(p.out.c_str(), 0444);
        break;
      case Output::SameAsInput: p.out = p.in; break;
      case Output::DevFull: p.out = "/dev/full"; break;
    }
    return p;
  }

  // The program as the user would run it; an unprivileged copy when the
  // case needs a user without root's power over file modes.
  RunResult run(const HostileCase &c, const Paths &p) {
    ChildLimits limits;
    limits.fileSizeLimit = c.fileSizeLimit;
    std::string program = TERVIK_PATH;
    if (c.user == User::Unprivileged && runningAsRoot()) {
      limits.asNobody = true;
      chmod(folder_.path.c_str(), 0755);
      program = copyForOthers(TERVIK_PATH, binFolder_.path.string());
    }
    std::function<void()> feed;
    if (c.input == Input::Pipe) {
      feed = [&] {
        const int fd = open(p.in.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        close(fd);
      };
    }
    return runLimited({program, p.in, p.out}, limits, feed);
  }

  TempDir folder_;
  TempDir binFolder_;
};

TEST_P(TervikHostile, PrintsTheMessageExitsAndKeepsExistingFiles) {
  const HostileCase &c = GetParam();
  if (c.output == Output::DevFull && access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full on this machine";
  const Paths p = prepare(c);
  const auto before = snapshotFolder(folder_.path.string());
  struct stat outBefore;
  const bool outExisted = stat(p.out.c_str(), &outBefore) == 0;

  const RunResult r = run(c, p);

  ASSERT_EQ(r.signal, 0) << "tervik died from a signal";
  EXPECT_EQ(r.exitStatus, c.exitStatus);
  const std::string expected = c.message(p);
  if (c.timeLine) {
    ASSERT_GE(r.out.size(), expected.size()) << r.out;
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    EXPECT_TRUE(isTimeLine(r.out.substr(expected.size()))) << r.out;
  } else {
    EXPECT_EQ(r.out, expected);
  }

  auto after = snapshotFolder(folder_.path.string());
  if (c.exitStatus == 0) {
    // The output, and only the output, is new or replaced.
    const std::string name = std::filesystem::path(p.out).filename().string();
    ASSERT_EQ(after.count(name), 1u);
    const FileState out = after[name];
    EXPECT_EQ(out.bytes.substr(0, 11), "P6\n4 3\n255\n");
    EXPECT_EQ(out.bytes.size(), 11u + 36u);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(out.mode & 07777, outExisted ? (outBefore.st_mode & 07777) : (0666 & ~mask));
    after.erase(name);
    auto unchanged = before;
    unchanged.erase(name);
    EXPECT_EQ(after, unchanged);
  } else {
    // Nothing created (no temporary file left behind either), nothing changed.
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, TervikHostile, ::testing::ValuesIn(allCases()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
