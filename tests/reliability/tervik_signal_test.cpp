// tervik ended by a signal while it writes: any signal whose default action
// ends a process (plain, real-time, core-dumping ones sent with kill), and
// SIGXFSZ, which is ignored while the file is written. Whenever the signal
// lands, the folder afterwards holds the input and either what it held
// before (the old output, or none) or the complete new output, and nothing
// else: no temporary file, hidden or not. The output is a new name, the
// user's own file (replaced through a rename), or the user's own file with
// a second link (written in place: both names keep the one inode). Each case
// starts tervik on a 2000 x 2000 image (12 MB out) several times, as a user
// runs it (nobody when the tests run as root), waits until it opens or
// makes anything in the folder but its input, and sends the signal at a
// sweep of delays across the time from there to its end.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "folder_snapshot.h"
#include "hostile_files.h"
#include "run_limited.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

const uid_t kNobody = 65534;
const int kSide = 2000;
const int kRuns = 8;  // per case, each with its own delay
// For the further cases: each a process with its own reference and calm
// runs.
const int kFurtherRuns = 2;
const std::string kOld = "keep me\n";

enum class Layout {
  NewFile,  // onto a new name
  OwnFile,  // onto the user's own file
  InPlace,  // onto the user's own file that link.ppm names too
};

struct SignalCase {
  std::string name;
  int signal;  // for a real-time signal, its number above SIGRTMIN
  Layout layout;
  bool withoutUnnamedFiles = false;  // O_TMPFILE fails, as on NFS or FAT
  bool realTime = false;
  int runs = kRuns;
};

const SignalCase kCases[] = {
    {"TermWhileWritingNewFile", SIGTERM, Layout::NewFile},
    {"TermWhileReplacingOwnFile", SIGTERM, Layout::OwnFile},
    {"IntWhileWritingNewFile", SIGINT, Layout::NewFile},
    {"IntWhileReplacingOwnFile", SIGINT, Layout::OwnFile},
    {"HupWhileWritingNewFile", SIGHUP, Layout::NewFile},
    {"HupWhileReplacingOwnFile", SIGHUP, Layout::OwnFile},
    {"XfszWhileWritingNewFile", SIGXFSZ, Layout::NewFile},
    {"XfszWhileReplacingOwnFile", SIGXFSZ, Layout::OwnFile},
    // The new content in a hidden file of its own name, which must go too.
    {"TermWhileReplacingWithoutUnnamedFiles", SIGTERM, Layout::OwnFile, true},
    {"IntWhileReplacingWithoutUnnamedFiles", SIGINT, Layout::OwnFile, true},
};

// The layout in place, and every other signal whose default action ends
// the process, on a new name and in place by turns; the core-dumping ones
// as kill sends them.
const SignalCase kFurtherCases[] = {
    {"TermWhileWritingInPlace", SIGTERM, Layout::InPlace},
    {"PwrWhileWritingInPlace", SIGPWR, Layout::InPlace},
    {"IoWhileWritingNewFile", SIGIO, Layout::NewFile},
    {"PipeWhileWritingInPlace", SIGPIPE, Layout::InPlace},
    {"StkfltWhileWritingNewFile", SIGSTKFLT, Layout::NewFile},
    {"AbrtWhileWritingNewFile", SIGABRT, Layout::NewFile},
    {"SegvWhileWritingInPlace", SIGSEGV, Layout::InPlace},
    {"BusWhileWritingNewFile", SIGBUS, Layout::NewFile},
    {"SysWhileWritingInPlace", SIGSYS, Layout::InPlace},
    {"IllWhileWritingNewFile", SIGILL, Layout::NewFile},
    {"TrapWhileWritingInPlace", SIGTRAP, Layout::InPlace},
    {"FpeWhileWritingNewFile", SIGFPE, Layout::NewFile},
    {"QuitWhileWritingInPlace", SIGQUIT, Layout::InPlace},
};

// The tables above, then the first real-time signal on a new name and the
// last in place (the hold list's own test goes through every number).
std::vector<SignalCase> allCases() {
  std::vector<SignalCase> cases(std::begin(kCases), std::end(kCases));
  std::vector<SignalCase> further(std::begin(kFurtherCases), std::end(kFurtherCases));
  further.push_back({"RtminWhileWritingNewFile", 0, Layout::NewFile, false, true});
  further.push_back({"RtmaxWhileWritingInPlace", SIGRTMAX - SIGRTMIN, Layout::InPlace, false, true});
  for (SignalCase &c : further) c.runs = kFurtherRuns;
  cases.insert(cases.end(), further.begin(), further.end());
  return cases;
}

int signalOf(const SignalCase &c) { return c.realTime ? SIGRTMIN + c.signal : c.signal; }

void PrintTo(const SignalCase &c, std::ostream *os) { *os << c.name; }

bool runningAsRoot() { return geteuid() == 0; }

// What is opened, made or renamed in a folder, as it happens (inotify):
// the moment tervik turns from its input to its output shows there without
// the test having to look into the process.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string &folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CREATE | IN_MOVED_TO) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FolderWatch() {
    if (fd_ >= 0) close(fd_);
  }
  FolderWatch(const FolderWatch &) = delete;
  FolderWatch &operator=(const FolderWatch &) = delete;

  bool watching() const { return fd_ >= 0; }

  // Whether, by now, anything named other than `input` was opened or made
  // in the folder; waits up to a millisecond for news.
  bool touchedBesides(const std::string &input) {
    if (touched_) return true;
    pollfd ready = {fd_, POLLIN, 0};
    if (poll(&ready, 1, 1) <= 0) return false;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if (event->len > 0 && input != event->name) touched_ = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return touched_;
  }

 private:
  int fd_;
  bool touched_ = false;
};

// A file's bytes, read in large pieces: the files here are 12 MB.
std::string contentOf(const std::string &path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

// Whether `pid` has ended (not yet reaped: the run reaps it).
bool ended(pid_t pid) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

class TervikSignal : public ::testing::TestWithParam<SignalCase> {
 protected:
  static void SetUpTestSuite() {
    // A sanitizer build of tervik catches SIGSEGV, SIGBUS and SIGFPE itself
    // and exits; sent with kill, they must act as on tervik as users run it.
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asDefault = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
    setenv("ASAN_OPTIONS",
           (sanitizer && *sanitizer ? std::string(sanitizer) + ":" : "").append(asDefault).c_str(), 1);
    input_ = new std::string("P6\n" + std::to_string(kSide) + " " + std::to_string(kSide) +
                             "\n255\n" + hostilePixels(3 * kSide * kSide));
    TempDir dir;
    writeFile(dir.file("in.ppm"), *input_);
    const RunResult r = runLimited({TERVIK_PATH, dir.file("in.ppm"), dir.file("fresh.ppm")});
    reference_ = new std::string(r.exitStatus == 0 ? contentOf(dir.file("fresh.ppm")) : "");
  }

  static void TearDownTestSuite() {
    delete input_;
    delete reference_;
  }

  void SetUp() override {
    ASSERT_FALSE(reference_->empty()) << "tervik could not write the image onto a new file";
    program_ = TERVIK_PATH;
    if (runningAsRoot()) {
      limits_.asNobody = true;
      program_ = copyForOthers(TERVIK_PATH, binFolder_.path.string());
    }
  }

  void giveToUser(const std::string &path) {
    if (runningAsRoot()) {
      ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0);
    }
  }

  struct Run {
    RunResult result;
    bool sentWhileWriting = false;
    double writeSeconds = 0;  // from the output's opening to the end, without a signal
  };

  // A file the user's run makes: the test's umask, the user's owner and group.
  static FileState newFileOfUser() {
    const mode_t mask = umask(0);
    umask(mask);
    const uid_t user = runningAsRoot() ? kNobody : geteuid();
    const gid_t group = runningAsRoot() ? kNobody : getegid();
    return FileState{"", static_cast<mode_t>(S_IFREG | (0666 & ~mask)), user, group, 0, {}};
  }

  // One run in a new folder; the signal (0: none) `delay` after tervik
  // opened a file of the folder. Checks what the folder holds afterwards.
  Run runOnce(int sig, double delay) {
    const SignalCase &c = GetParam();
    TempDir folder;
    chmod(folder.path.c_str(), 0755);
    giveToUser(folder.path.string());
    const std::string in = folder.file("in.ppm");
    const std::string out = folder.file("out.ppm");
    writeFile(in, *input_);
    giveToUser(in);
    if (c.layout != Layout::NewFile) {
      writeFile(out, kOld);
      giveToUser(out);
      chmod(out.c_str(), 0640);
    }
    if (c.layout == Layout::InPlace) {
      EXPECT_EQ(link(out.c_str(), folder.file("link.ppm").c_str()), 0) << std::strerror(errno);
    }
    std::map<std::string, FileState> before = snapshotFolder(folder.path.string());
    Run run;
    ChildLimits limits = limits_;
    limits.withoutUnnamedFiles = c.withoutUnnamedFiles;
    FolderWatch watch(folder.path.string());
    EXPECT_TRUE(watch.watching()) << "inotify: " << std::strerror(errno);
    run.result = runWatched({program_, in, out}, limits, [&](pid_t pid) {
      while (!watch.touchedBesides("in.ppm"))
        if (ended(pid)) return;
      const Clock::time_point opened = Clock::now();
      if (sig == 0) {
        while (!ended(pid)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        run.writeSeconds = std::chrono::duration<double>(Clock::now() - opened).count();
        return;
      }
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      run.sentWhileWriting = !ended(pid);
      kill(pid, sig);
    });

    // Either the folder as it was, or with the complete new output: a new
    // file of the user's, a new file in the old one's place with its owner
    // and mode, or the old inode (both its names) with the new bytes.
    const std::map<std::string, FileState> after = snapshotFolder(folder.path.string());
    const bool complete = after.count("out.ppm") == 1 && after.at("out.ppm").bytes == *reference_;
    std::map<std::string, FileState> expected = std::move(before);
    if (complete) {
      switch (c.layout) {
        case Layout::NewFile:
          expected["out.ppm"] = newFileOfUser();
          expected["out.ppm"].inode = after.at("out.ppm").inode;
          break;
        case Layout::OwnFile: expected["out.ppm"].inode = after.at("out.ppm").inode; break;
        case Layout::InPlace: expected["link.ppm"].bytes = *reference_; break;
      }
      expected["out.ppm"].bytes = *reference_;
    }
    const std::string outcome =
        after.count("out.ppm") == 0
            ? "is missing"
            : "holds " + std::to_string(after.at("out.ppm").bytes.size()) + " bytes";
    EXPECT_EQ(after, expected) << "signal " << sig << " (" << strsignal(sig) << ") after " << delay
                               << " s: the output " << outcome
                               << "; the old state or the complete new output, nothing else";
    if (run.result.exitStatus == 0) {
      EXPECT_TRUE(complete) << "a run that says it wrote the output wrote all of it";
      EXPECT_NE(run.result.out.find("\nO " + out + " foi gerado com sucesso.\n"), std::string::npos)
          << run.result.out;
    } else {
      EXPECT_NE(run.result.signal, 0) << "tervik failed without a signal: " << run.result.out;
    }
    return run;
  }

  static std::string *input_;
  static std::string *reference_;
  TempDir binFolder_;
  std::string program_;
  ChildLimits limits_;
};

std::string *TervikSignal::input_ = nullptr;
std::string *TervikSignal::reference_ = nullptr;

TEST_P(TervikSignal, LeavesTheOldOutputOrTheWholeNewOne) {
  const SignalCase &c = GetParam();
  const int sig = signalOf(c);
  // How long the writing takes here, for the delays to sweep across it.
  const Run calm = runOnce(0, 0);
  ASSERT_EQ(calm.result.exitStatus, 0) << calm.result.out;
  ASSERT_GT(calm.writeSeconds, 0) << "tervik was never seen writing into the folder";
  int hits = 0;
  for (int i = 0; i < c.runs && !HasFailure(); i++) {
    const Run run = runOnce(sig, calm.writeSeconds * i / c.runs);
    if (run.sentWhileWriting) hits++;
    if (run.result.signal != 0) {
      EXPECT_EQ(run.result.signal, sig) << "ended by the signal sent, if by any";
    }
  }
  EXPECT_GT(hits, 0) << "no signal reached tervik while it was writing";
}

INSTANTIATE_TEST_SUITE_P(Signals, TervikSignal, ::testing::ValuesIn(allCases()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
