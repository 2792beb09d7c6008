// The writer's signal table against the kernel: every signal whose default
// action ends the process must, while the writer changes a file, wait until
// the change is done (signalsHold), and must take a file of this run's away
// with it (signalsRemoveOnExit). Which signals end a process is not listed
// here but found out: each one is raised at its default in a child. SIGXFSZ
// is ignored by the writer while it writes (signalsIgnoreFileSize), which
// keeps it from cutting anything short just as well.
#include "image/output/write_signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// What became of a child: the signal that ended it (0: none), and what it
// wrote to the test on its way.
struct Outcome {
  int diedOf = 0;
  std::string said;
};

// `body` in a child whose `sig` is at its default and unblocked, with every
// other signal unblocked too and no core file. A child that a signal stops
// is killed: stopping does not end a process.
Outcome inChild(int sig, const std::function<void(int sig, int report)> &body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    body(sig, fds[1]);
    _exit(0);
  }
  close(fds[1]);
  Outcome outcome;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    status = 0;  // as if it had lived on
  }
  if (pid > 0 && WIFSIGNALED(status)) outcome.diedOf = WTERMSIG(status);
  char buffer[16];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) outcome.said.append(buffer, n);
  close(fds[0]);
  return outcome;
}

void say(int report, const char *what) {
  if (write(report, what, std::strlen(what)) < 0) _exit(125);
}

bool endsByDefault(int sig) {
  return inChild(sig, [](int s, int) { raise(s); }).diedOf == sig;
}

// Ignored while the writer writes, and at its default again afterwards.
bool ignoredWhileWriting(int sig) {
  const Outcome o = inChild(sig, [](int s, int report) {
    struct sigaction old;
    signalsIgnoreFileSize(&old);
    raise(s);
    say(report, "alive");
    signalsRestoreFileSize(&old);
    raise(s);
  });
  return o.said == "alive" && o.diedOf == sig;
}

// The signals to look at: all but the two that cannot be caught or held,
// and the ones glibc keeps for itself below SIGRTMIN (sigprocmask drops
// them from any set).
std::vector<int> signalsToLookAt() {
  std::vector<int> all;
  for (int sig = 1; sig <= SIGRTMAX; sig++)
    if (sig != SIGKILL && sig != SIGSTOP && (sig < 32 || sig >= SIGRTMIN)) all.push_back(sig);
  return all;
}

std::string nameOf(int sig) {
  if (sig >= SIGRTMIN) return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
  const char *abbreviation = sigabbrev_np(sig);
  return abbreviation ? std::string("SIG") + abbreviation : std::to_string(sig);
}

std::string listOf(const std::vector<int> &signals) {
  std::string list;
  for (const int sig : signals) list += (list.empty() ? "" : " ") + nameOf(sig);
  return list;
}

// Every signal whose default action ends the process and that the writer
// does not ignore while it writes.
std::vector<int> endingSignals() {
  std::vector<int> ending;
  for (const int sig : signalsToLookAt())
    if (endsByDefault(sig) && !ignoredWhileWriting(sig)) ending.push_back(sig);
  return ending;
}

TEST(WriteSignals, TheKernelsEndingSignalsAreFoundByRaisingThem) {
  EXPECT_TRUE(endsByDefault(SIGTERM));
  EXPECT_TRUE(endsByDefault(SIGSEGV)) << "a core-dumping one";
  EXPECT_TRUE(endsByDefault(SIGRTMIN));
  EXPECT_FALSE(endsByDefault(SIGCHLD)) << "ignored by default";
  EXPECT_FALSE(endsByDefault(SIGCONT));
  EXPECT_FALSE(endsByDefault(SIGTSTP)) << "stops, does not end";
  EXPECT_TRUE(ignoredWhileWriting(SIGXFSZ));
  EXPECT_FALSE(ignoredWhileWriting(SIGTERM));
}

// Raised while held: pending, the process alive; released: it acts.
TEST(WriteSignals, HoldsBackEverySignalThatWouldEndTheProcess) {
  std::vector<int> notHeld, notLetThrough;
  for (const int sig : endingSignals()) {
    const Outcome o = inChild(sig, [](int s, int report) {
      sigset_t old;
      signalsHold(&old);
      raise(s);
      sigset_t pending;
      sigemptyset(&pending);
      say(report, sigpending(&pending) == 0 && sigismember(&pending, s) ? "pending" : "lost");
      signalsRelease(&old);
      say(report, " survived");
    });
    if (o.said.rfind("pending", 0) != 0)
      notHeld.push_back(sig);
    else if (o.diedOf != sig)
      notLetThrough.push_back(sig);
  }
  EXPECT_TRUE(notHeld.empty()) << "not held back while a file changes: " << listOf(notHeld);
  EXPECT_TRUE(notLetThrough.empty())
      << "held, but not acting once released: " << listOf(notLetThrough);
}

// A file this run created is gone once such a signal has ended the run.
TEST(WriteSignals, RemovesTheNewFileOnEverySignalThatWouldEndTheProcess) {
  TempDir dir;
  std::vector<int> notRemoved, notEnded;
  for (const int sig : endingSignals()) {
    const std::string name = "new-" + std::to_string(sig) + ".ppm";
    const int folder = open(dir.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const Outcome o = inChild(sig, [folder, &name](int s, int report) {
      const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      struct stat st;
      if (fd < 0 || fstat(fd, &st) != 0) _exit(125);
      signalsRemoveOnExit(folder, name.c_str(), st);
      raise(s);
      say(report, "survived");
      signalsStopRemoving();
    });
    close(folder);
    struct stat st;
    if (o.diedOf != sig)
      notEnded.push_back(sig);
    else if (lstat(dir.file(name).c_str(), &st) == 0)
      notRemoved.push_back(sig);
  }
  EXPECT_TRUE(notRemoved.empty()) << "a new file left behind after: " << listOf(notRemoved);
  EXPECT_TRUE(notEnded.empty()) << "the process not ended as by default: " << listOf(notEnded);
}

}  // namespace
