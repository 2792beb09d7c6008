#include "run_limited.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

static const uid_t kNobody = 65534;

// Only async-signal-safe calls between fork and exec.
[[noreturn]] static void startChild(const std::vector<char *> &args, const ChildLimits &limits,
                                    int outFd) {
  if (dup2(outFd, STDOUT_FILENO) < 0) _exit(125);
  close(outFd);
  if (limits.fileSizeLimit >= 0) {
    const rlim_t bytes = static_cast<rlim_t>(limits.fileSizeLimit);
    const struct rlimit limit = {bytes, bytes};
    // Ignored, SIGXFSZ turns a write past the limit into a failed write.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) _exit(125);
  }
  if (limits.asNobody &&
      (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
    _exit(125);
  execv(args[0], args.data());
  _exit(127);
}

RunResult runLimited(const std::vector<std::string> &argv, const ChildLimits &limits,
                     const std::function<void()> &feed) {
  std::vector<char *> args;
  for (const auto &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    startChild(args, limits, fds[1]);
  }
  close(fds[1]);
  if (feed) feed();

  RunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string copyForOthers(const std::string &program, const std::string &folder) {
  namespace fs = std::filesystem;
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string copy = (fs::path(folder) / fs::path(program).filename()).string();
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  return copy;
}
