/*
 * Starts a program in a forked child that applies the ChildLimits and then execs it, while the
 * parent runs the caller's watch or feed, reads the program's standard output to end of file and
 * reaps it. The child sets its descriptors, then signals, resource limits, umask and user in that
 * order, and installs the seccomp filter last, after the user is dropped. A failed setup step ends
 * the child with status 125, a failed exec with 127.
 */
#include "run_limited.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

static const uid_t kNobody = 65534;

// A seccomp filter that fails openat with O_TMPFILE (x86-64 and AArch64,
// where glibc's open is openat).
static bool refuseUnnamedFiles() {
  // A call other than openat jumps 3 ahead to ALLOW. For openat, the flags are tested against the
  // O_TMPFILE bits minus O_DIRECTORY, which O_TMPFILE contains, so plain directory opens still
  // pass and only opens with the extra bit get EOPNOTSUPP.
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                               filter};
  // Without no_new_privs the kernel takes a seccomp filter only from a process with CAP_SYS_ADMIN,
  // which a dropped user lacks.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] static void startChild(const std::vector<char *> &args, const ChildLimits &limits,
                                    int outFd) {
  if (dup2(outFd, STDOUT_FILENO) < 0) _exit(125);
  close(outFd);
  if (limits.descriptor3 >= 0) {
    // dup2(3, 3) would change nothing and leave 3 close-on-exec, so its flag is cleared instead.
    if (limits.descriptor3 == 3) {
      if (fcntl(3, F_SETFD, 0) != 0) _exit(125);
    } else if (dup2(limits.descriptor3, 3) < 0) {
      _exit(125);
    }
  }
  // As a shell leaves them: a handler the test installed is reset by exec
  // anyway, but an ignored or blocked signal would stay so.
  for (int sig = 1; sig < NSIG; sig++) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A program killed by a signal leaves no core file in the folder under test.
  const struct rlimit noCore = {0, 0};
  if (setrlimit(RLIMIT_CORE, &noCore) != 0) _exit(125);
  if (limits.fileSizeLimit >= 0) {
    const rlim_t bytes = static_cast<rlim_t>(limits.fileSizeLimit);
    const struct rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
  }
  if (limits.openFiles >= 0) {
    // Descriptors the test inherited (from ctest, say) would take the few
    // a shell leaves the program.
    if (close_range(limits.descriptor3 >= 0 ? 4 : 3, ~0U, 0) != 0) _exit(125);
    const rlim_t files = static_cast<rlim_t>(limits.openFiles);
    const struct rlimit limit = {files, files};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
  }
  if (limits.umask >= 0) umask(static_cast<mode_t>(limits.umask));
  // asNobody wins over asUser. Groups and gid are changed before setuid, which would take away the
  // right to change them.
  const long long user = limits.asNobody ? kNobody : limits.asUser;
  if (user >= 0) {
    const uid_t id = static_cast<uid_t>(user);
    if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(125);
  }
  if (limits.withoutUnnamedFiles && !refuseUnnamedFiles()) _exit(125);
  execv(args[0], args.data());
  _exit(127);
}

RunResult runWatched(const std::vector<std::string> &argv, const ChildLimits &limits,
                     const std::function<void(pid_t)> &watch) {
  std::vector<char *> args;
  for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps the read end out of the program; the stdout copy that dup2 makes is not
  // close-on-exec.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Flushing first keeps the child from writing out a second copy of the test's buffered stdio
  // output.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    startChild(args, limits, fds[1]);
  }
  // The parent's write end must be closed, or the read loop never sees end of file.
  close(fds[1]);
  // The pipe is not read yet here: a program that fills it waits until watch returns.
  if (watch) watch(pid);

  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(fds[0]);
  int status = 0;
  // exitStatus stays -1 when a signal ended the program, and signal stays 0 otherwise.
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

RunResult runLimited(const std::vector<std::string> &argv, const ChildLimits &limits,
                     const std::function<void()> &feed) {
  std::function<void(pid_t)> watch;
  // The lambda refers to feed, which is only used while runWatched runs, before runLimited
  // returns.
  if (feed) watch = [&feed](pid_t) { feed(); };
  return runWatched(argv, limits, watch);
}

std::string copyForOthers(const std::string &program, const std::string &folder) {
  namespace fs = std::filesystem;
  // The folder becomes 0755 so another user can reach the copy; overwrite_existing lets one folder
  // be used again.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string copy = (fs::path(folder) / fs::path(program).filename()).string();
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  return copy;
}
