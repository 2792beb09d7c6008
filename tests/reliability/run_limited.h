// Runs a program as a user runs it, under limits a hostile situation needs
// (a file size limit, an unprivileged user, a umask, a descriptor passed
// in) and with something fed to it while it runs. The program starts as a
// shell would start it: signals at their defaults and unblocked (SIGXFSZ
// included), and no core file. Standard output is captured; standard
// error passes through so sanitizer reports stay visible.
#ifndef TESTS_RELIABILITY_RUN_LIMITED_H
#define TESTS_RELIABILITY_RUN_LIMITED_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ChildLimits {
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes (as `ulimit -f`); -1: none
  long long openFiles = -1;      // RLIMIT_NOFILE (as `ulimit -n`); -1: the test's own
  bool asNobody = false;         // drop to uid/gid 65534 first (needs root)
  long long asUser = -1;         // else drop to this uid, with the gid of the same number (root)
  int descriptor3 = -1;          // given to the program as its descriptor 3; -1: none
  int umask = -1;                // the program's umask; -1: the test's own
  // Opens with O_TMPFILE fail with EOPNOTSUPP, as on file systems without
  // unnamed files (NFS, FAT).
  bool withoutUnnamedFiles = false;
};

struct RunResult {
  std::string out;
  int exitStatus = -1;  // -1 when the program was ended by a signal
  int signal = 0;
};

// `feed` runs in the test while the program runs, before its output is
// read (e.g. to write into a pipe the program reads).
RunResult runLimited(const std::vector<std::string> &argv, const ChildLimits &limits = {},
                     const std::function<void()> &feed = {});

// The same, with `watch` given the program's process id while it runs (the
// process is not yet reaped while `watch` runs).
RunResult runWatched(const std::vector<std::string> &argv, const ChildLimits &limits,
                     const std::function<void(pid_t)> &watch);

// A copy of `program` in `folder`, both opened to every user: the build tree
// may be closed to the unprivileged user a run drops to. Returns its path.
std::string copyForOthers(const std::string &program, const std::string &folder);

#endif
