/*
 * Finds a tool by searching PATH and then fixed system folders, and runs it in a child with
 * standard input from /dev/null and its standard output and error merged into one pipe, which is
 * read to end of file.
 */
#include "system_tools.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

std::string findTool(const std::string &tool) {
  const char *path = std::getenv("PATH");
  // A user's PATH often lacks the sbin folders where mkfs and losetup live.
  std::string folders = std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream list(folders);
  std::string folder;
  while (std::getline(list, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + tool;
    // The first executable match wins, so a PATH folder comes before the appended ones.
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

ToolResult runTool(const std::vector<std::string> &argv) {
  ToolResult result;
  const std::string program = findTool(argv.at(0));
  if (program.empty()) {
    // exitStatus stays -1 for a missing tool.
    result.output = argv[0] + " is not installed";
    return result;
  }
  std::vector<char *> args;
  args.push_back(const_cast<char *>(program.c_str()));
  for (size_t i = 1; i < argv.size(); i++) args.push_back(const_cast<char *>(argv[i].c_str()));
  args.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    // A tool that asks a question reads end of file rather than waiting on the test's input.
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
  close(fds[0]);
  int status = 0;
  // A tool ended by a signal keeps exitStatus -1.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}
