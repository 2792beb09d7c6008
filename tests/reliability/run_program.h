// Runs a program as a user runs it, from a test: its standard output is
// captured, standard error passes through (sanitizer reports stay visible).
#ifndef TESTS_RELIABILITY_RUN_PROGRAM_H
#define TESTS_RELIABILITY_RUN_PROGRAM_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ChildLimits {
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes (SIGXFSZ ignored); -1: none
  bool asNobody = false;         // drop to uid/gid 65534 first (needs root)
};

struct RunResult {
  std::string out;
  int exitStatus = -1;  // -1 when the program was ended by a signal
  int signal = 0;
};

// `feed` runs in the test while the program runs, before its output is
// read (e.g. to write into a pipe the program reads).
RunResult runProgram(const std::vector<std::string> &argv, const ChildLimits &limits = {},
                     const std::function<void()> &feed = {});

#endif
