/*
 * Keeps each active guard's setting path and old value in a fixed table of eight slots, which a
 * signal handler can read. A guard reads the old value, claims a free slot with the signals
 * blocked, installs the handlers when it is the first active guard, and only then writes the new
 * value. Its destructor writes the old value back and removes the handlers when it is the last
 * active guard.
 */
#include "sysctl_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Plain arrays: the signal handler reads them and may call nothing but
// open, write and close.
struct Saved {
  bool used;
  char path[128];
  char old[64];
  size_t oldLength;
};

const int kSlots = 8;
Saved saved[kSlots];
// Handlers are installed when this goes from 0 to 1 and removed when it returns to 0.
int activeGuards = 0;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];

bool writeValue(const char *path, const char *value, size_t length) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, value, length) == static_cast<ssize_t>(length);
  return close(fd) == 0 && ok;
}

void restoreAll() {
  for (int i = kSlots - 1; i >= 0; i--)
    if (saved[i].used) writeValue(saved[i].path, saved[i].old, saved[i].oldLength);
}

extern "C" void restoreAndDie(int sig) {
  const int savedErrno = errno;
  restoreAll();
  // The default action lets the raised signal end the process.
  signal(sig, SIG_DFL);
  errno = savedErrno;
  raise(sig);  // delivered once the handler returns
}

void installHandlers() {
  struct sigaction action {};
  action.sa_handler = restoreAndDie;
  sigemptyset(&action.sa_mask);
  // All four signals are masked while the handler runs, so a second one cannot interrupt a
  // restore.
  for (const int sig : kSignals) sigaddset(&action.sa_mask, sig);
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; i++)
    sigaction(kSignals[i], &action, &previous[i]);
}

void removeHandlers() {
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; i++)
    sigaction(kSignals[i], &previous[i], nullptr);
}

// The signals are held off while the table changes, so that a handler
// never sees half an entry.
class Blocked {
 public:
  Blocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~Blocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

SysctlGuard::SysctlGuard(const std::string &name, const std::string &value) {
  const std::string path = "/proc/sys/" + name;
  // The path and its terminating NUL must fit the 128-byte slot.
  if (path.size() >= sizeof saved[0].path) {
    problem_ = "name too long: " + name;
    return;
  }
  char old[64];
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem_ = "cannot read " + path + ": " + std::strerror(errno);
    return;
  }
  const ssize_t n = read(fd, old, sizeof old);
  close(fd);
  // A read that fills all 64 bytes may have cut the value short, so it is refused as well.
  if (n <= 0 || n == static_cast<ssize_t>(sizeof old)) {
    problem_ = "cannot read " + path;
    return;
  }

  const Blocked blocked;
  int slot = 0;
  while (slot < kSlots && saved[slot].used) slot++;
  if (slot == kSlots) {
    problem_ = "too many settings changed at once";
    return;
  }
  Saved &entry = saved[slot];
  std::memcpy(entry.path, path.c_str(), path.size() + 1);
  std::memcpy(entry.old, old, static_cast<size_t>(n));
  entry.oldLength = static_cast<size_t>(n);
  // In the table before the value changes: a signal from here on restores it.
  entry.used = true;
  if (activeGuards++ == 0) installHandlers();
  if (!writeValue(path.c_str(), value.c_str(), value.size())) {
    problem_ = "cannot set " + path + ": " + std::strerror(errno);
    // Nothing changed, so the slot is given back; slot_ stays -1 and active() stays false.
    entry.used = false;
    if (--activeGuards == 0) removeHandlers();
    return;
  }
  slot_ = slot;
}

SysctlGuard::~SysctlGuard() {
  if (slot_ < 0) return;
  const Blocked blocked;
  Saved &entry = saved[slot_];
  // A failed write back is not reported.
  writeValue(entry.path, entry.old, entry.oldLength);
  entry.used = false;
  if (--activeGuards == 0) removeHandlers();
}
