// A kernel setting under /proc/sys changed for one test only. The old value
// goes back in every outcome: when the guard ends (a failed assertion
// included), and when the test process gets SIGINT, SIGTERM, SIGHUP or
// SIGQUIT while a guard is active (the handler writes the old values back,
// then the process dies of the signal as it would have). At most a few
// guards are active at once; needs root to set anything.
#ifndef TESTS_RELIABILITY_SYSCTL_GUARD_H
#define TESTS_RELIABILITY_SYSCTL_GUARD_H

#include <string>

class SysctlGuard {
 public:
  // `name` as under /proc/sys, e.g. "fs/protected_symlinks". When the old
  // value cannot be read or the new one not set, nothing changes and
  // problem() says why.
  SysctlGuard(const std::string &name, const std::string &value);
  ~SysctlGuard();
  SysctlGuard(const SysctlGuard &) = delete;
  SysctlGuard &operator=(const SysctlGuard &) = delete;

  bool active() const { return slot_ >= 0; }
  const std::string &problem() const { return problem_; }

 private:
  int slot_ = -1;
  std::string problem_;
};

#endif
