// tervik writing over a name that is already taken, run as a user without
// root (nobody, when the tests run as root): its own file is replaced
// through a rename; a file the rename would change (a folder the user
// cannot write, another owner, a second link) is written in place, keeping
// its inode, owner, group and mode; a link that names no file gets that
// file. Each case checks the message, the exit status, the output's bytes
// against a run onto a new file, and that nothing else in the folder
// changed, also when there is no room for the new content.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "folder_snapshot.h"
#include "hostile_files.h"
#include "run_limited.h"
#include "support/temp_dir.h"
#include "time_line.h"

namespace {

const uid_t kNobody = 65534;

enum class Layout {
  OwnFile,                 // the user's file in the user's folder
  ReadOnlyFolder,          // the user's file in a folder the user cannot write
  OthersFileStickyFolder,  // root's file, writable by all, in a folder of mode 1777
  OthersFile,              // root's file, writable by others, in the user's folder
  TwoLinks,                // the user's file, also named by a second hard link
  DanglingLink,            // a link naming a file that does not exist yet
  EmptyPath,               // tervik IN ""
};

enum class Outcome { Replaced, InPlace, CreatedThroughLink, CannotOpen, CannotWrite };

struct OutputCase {
  const char *name;
  Layout layout;
  Outcome outcome;
  std::string old = "keep me\n";  // what the existing output holds
  long long fileSizeLimit = -1;   // below the new content's size: no room for it
};

const OutputCase kCases[] = {
    {"OwnFileIsReplaced", Layout::OwnFile, Outcome::Replaced},
    // Longer than the new content: the file is cut to the new length.
    {"FileInReadOnlyFolder", Layout::ReadOnlyFolder, Outcome::InPlace, std::string(5000, 'x')},
    {"OthersFileInStickyFolder", Layout::OthersFileStickyFolder, Outcome::InPlace},
    {"OthersFileInWritableFolder", Layout::OthersFile, Outcome::InPlace},
    {"FileWithTwoLinks", Layout::TwoLinks, Outcome::InPlace},
    {"DanglingLink", Layout::DanglingLink, Outcome::CreatedThroughLink},
    {"EmptyPath", Layout::EmptyPath, Outcome::CannotOpen},
    {"NoRoomInReadOnlyFolder", Layout::ReadOnlyFolder, Outcome::CannotWrite, "keep me\n", 1024},
    {"NoRoomForOthersFile", Layout::OthersFile, Outcome::CannotWrite, "keep me\n", 1024},
    {"NoRoomForFileWithTwoLinks", Layout::TwoLinks, Outcome::CannotWrite, "keep me\n", 1024},
};

void PrintTo(const OutputCase &c, std::ostream *os) { *os << c.name; }

bool runningAsRoot() { return geteuid() == 0; }

bool ownedByOthers(Layout layout) {
  return layout == Layout::OthersFile || layout == Layout::OthersFileStickyFolder;
}

// 32 x 32 pixels: the output (3083 bytes) is well over the limit of the
// cases without room.
const std::string kInput = "P6\n32 32\n255\n" + hostilePixels(3 * 32 * 32);

class TervikOutput : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    if (ownedByOthers(GetParam().layout) && !runningAsRoot())
      GTEST_SKIP() << "only root can lay out a file of another owner";
    chmod(inputs_.path.c_str(), 0755);
    input_ = inputs_.file("in.ppm");
    writeFile(input_, kInput);
    // The output of a run onto a new file, for the bytes every case must match.
    const std::string fresh = inputs_.file("fresh.ppm");
    ASSERT_EQ(runLimited({TERVIK_PATH, input_, fresh}).exitStatus, 0);
    reference_ = readFile(fresh);
    std::filesystem::remove(fresh);
  }

  void TearDown() override { chmod(folder_.path.c_str(), 0755); }

  // The user's own file or folder: nobody's when the run drops to nobody.
  void giveToUser(const std::string &path) {
    if (runningAsRoot()) {
      ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0);
    }
  }

  // Lays out the case's folder; returns the output path tervik is given.
  std::string prepare(const OutputCase &c) {
    const std::string out = folder_.file("out.ppm");
    const std::string folder = folder_.path.string();
    giveToUser(folder);
    chmod(folder.c_str(), 0755);
    switch (c.layout) {
      case Layout::EmptyPath: return "";
      case Layout::DanglingLink:
        EXPECT_EQ(symlink("made.ppm", out.c_str()), 0);
        giveToUser(out);
        return out;
      default: break;
    }
    writeFile(out, c.old);
    if (ownedByOthers(c.layout)) {
      chmod(out.c_str(), c.layout == Layout::OthersFile ? 0602 : 0666);
    } else {
      giveToUser(out);
      chmod(out.c_str(), 0640);
    }
    if (c.layout == Layout::TwoLinks) {
      EXPECT_EQ(link(out.c_str(), folder_.file("other.ppm").c_str()), 0);
    }
    if (c.layout == Layout::ReadOnlyFolder) chmod(folder.c_str(), 0555);
    if (c.layout == Layout::OthersFileStickyFolder) {
      EXPECT_EQ(chown(folder.c_str(), 0, 0), 0);
      chmod(folder.c_str(), 01777);
    }
    return out;
  }

  // tervik as the user runs it, in the case's folder.
  RunResult run(const OutputCase &c, const std::string &out) {
    ChildLimits limits;
    limits.fileSizeLimit = c.fileSizeLimit;
    std::string program = TERVIK_PATH;
    if (runningAsRoot()) {
      limits.asNobody = true;
      program = copyForOthers(TERVIK_PATH, binFolder_.path.string());
    }
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path);
    const RunResult result = runLimited({program, input_, out}, limits);
    std::filesystem::current_path(start);
    return result;
  }

  TempDir inputs_;
  TempDir folder_;
  TempDir binFolder_;
  std::string input_;
  std::string reference_;
};

std::string expectedMessage(Outcome outcome, const std::string &out) {
  switch (outcome) {
    case Outcome::CannotOpen: return "\nN\xe3o foi possivel abrir o arquivo " + out + "\n";
    case Outcome::CannotWrite: return "\nNao foi possivel gravar o arquivo " + out + "\n";
    default: return "\nO " + out + " foi gerado com sucesso.\n";
  }
}

TEST_P(TervikOutput, WritesWhereTheNameLeadsAndKeepsTheRest) {
  const OutputCase &c = GetParam();
  const std::string out = prepare(c);
  const auto before = snapshotFolder(folder_.path.string());
  struct stat old {};
  const bool existed = !out.empty() && lstat(out.c_str(), &old) == 0;

  const RunResult r = run(c, out);

  ASSERT_EQ(r.signal, 0) << "tervik died from a signal";
  const std::string message = expectedMessage(c.outcome, out);
  ASSERT_GE(r.out.size(), message.size()) << r.out;
  EXPECT_EQ(r.out.substr(0, message.size()), message);
  EXPECT_TRUE(isTimeLine(r.out.substr(message.size()))) << r.out;
  const bool failed = c.outcome == Outcome::CannotOpen || c.outcome == Outcome::CannotWrite;
  EXPECT_EQ(r.exitStatus, failed ? 1 : 0);

  auto expected = before;  // what the folder must hold now
  std::set<std::string> changed;  // names that now hold the new content
  if (c.outcome == Outcome::InPlace || c.outcome == Outcome::Replaced) {
    changed.insert("out.ppm");
    if (c.layout == Layout::TwoLinks) changed.insert("other.ppm");
  }
  if (c.outcome == Outcome::CreatedThroughLink) {
    changed.insert("made.ppm");
    const mode_t mask = umask(0);
    umask(mask);
    expected["made.ppm"] = FileState{"", static_cast<mode_t>(S_IFREG | (0666 & ~mask))};
  }
  for (const std::string &name : changed) expected[name].bytes = reference_;
  const auto after = snapshotFolder(folder_.path.string());
  EXPECT_EQ(after, expected) << "new content where the name leads, nothing else changed";

  if (!existed) return;
  struct stat now {};
  ASSERT_EQ(lstat(out.c_str(), &now), 0);
  EXPECT_EQ(now.st_uid, old.st_uid);
  EXPECT_EQ(now.st_gid, old.st_gid);
  EXPECT_EQ(now.st_mode, old.st_mode);
  if (c.outcome == Outcome::Replaced)
    EXPECT_NE(now.st_ino, old.st_ino) << "a new file renamed over the old one";
  else
    EXPECT_EQ(now.st_ino, old.st_ino) << "the same file";
  if (c.outcome == Outcome::CreatedThroughLink) {
    EXPECT_EQ(std::filesystem::read_symlink(out), "made.ppm");
    struct stat made {};
    ASSERT_EQ(stat(folder_.file("made.ppm").c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, runningAsRoot() ? kNobody : geteuid()) << "the user's new file";
  }
}

INSTANTIATE_TEST_SUITE_P(Names, TervikOutput, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
