/*
 * Manages signal dispositions and the signal mask around a file write. SIGXFSZ can be ignored and
 * later restored, and the terminating signals can be blocked and the old mask put back. A handler
 * can also be placed on each terminating signal still at its default; it removes one named file
 * and then lets the process die as the default action would. signalsRemoveOnExit copies the
 * folder, name and file identity into one global record that the handler reads. It also saves each
 * disposition it replaces, so that signalsStopRemoving can restore exactly those.
 */
#include "image/output/write_signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// The signals whose default action ends the process, but for the real-time
// ones (SIGRTMIN is only known at run time), SIGKILL and SIGXFSZ.
const int kTerminating[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,   SIGBUS,
                            SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM,   SIGTERM,
                            SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};

bool terminating(int signal) {
  // SIGRTMIN and SIGRTMAX are only known at run time, so the real-time range is tested here rather
  // than listed in kTerminating.
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) return true;
  for (int each : kTerminating)
    if (each == signal) return true;
  return false;
}

void addTerminating(sigset_t *set) {
  for (int signal : kTerminating) sigaddset(set, signal);
  // Both ends are inclusive: every real-time signal from SIGRTMIN through SIGRTMAX is added.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; signal++) sigaddset(set, signal);
}

// What the handler removes: only what it needs, copied, since it may run
// at any point of the write.
struct Removal {
  int folder;
  // A fixed buffer lets the handler read the name without allocating. A name of PATH_MAX bytes or
  // more is refused before anything is armed.
  char name[PATH_MAX];
  // Device and inode identify the file, so the handler unlinks the name only while it still holds
  // that same file, not one put there since.
  dev_t dev;
  ino_t ino;
};
Removal gRemoval;
// Indexed by signal number. An entry is meaningful only where gInstalled is set.
struct sigaction gPrevious[NSIG];
bool gInstalled[NSIG];

void removeAndDie(int signal) {
  struct stat st;
  // AT_SYMLINK_NOFOLLOW makes a link now sitting in the name compare as the link itself, so it
  // never matches and is never removed.
  if (fstatat(gRemoval.folder, gRemoval.name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      st.st_dev == gRemoval.dev && st.st_ino == gRemoval.ino)
    unlinkat(gRemoval.folder, gRemoval.name, 0);
  // While the handler runs, its own signal and every terminating one are blocked. Resetting to
  // SIG_DFL and unblocking just this signal makes raise end the process as the default action
  // would, core dump included.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

}  // namespace

void signalsIgnoreFileSize(struct sigaction *old) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, old);
}

void signalsRestoreFileSize(const struct sigaction *old) { sigaction(SIGXFSZ, old, nullptr); }

void signalsHold(sigset_t *old) {
  sigset_t held;
  sigemptyset(&held);
  addTerminating(&held);
  // The old mask is kept whole. signalsRelease sets it back with SIG_SETMASK, so a signal that was
  // blocked before the hold stays blocked afterwards.
  sigprocmask(SIG_BLOCK, &held, old);
}

void signalsRelease(const sigset_t *old) { sigprocmask(SIG_SETMASK, old, nullptr); }

void signalsRemoveOnExit(int folder, const char *name, const struct stat &st) {
  const size_t length = std::strlen(name);
  // Only AT_FDCWD or a non-negative descriptor is accepted. Anything else returns without arming a
  // handler.
  if (folder < 0 && folder != AT_FDCWD) return;
  // The name and its terminator must fit. For example, a name of exactly PATH_MAX bytes needs
  // PATH_MAX + 1 and is refused.
  if (length >= sizeof gRemoval.name) return;
  gRemoval.folder = folder;
  std::memcpy(gRemoval.name, name, length + 1);
  gRemoval.dev = st.st_dev;
  gRemoval.ino = st.st_ino;
  struct sigaction remove {};
  remove.sa_handler = removeAndDie;
  sigemptyset(&remove.sa_mask);
  // All terminating signals are blocked during the handler, so a second one cannot interrupt the
  // removal halfway.
  addTerminating(&remove.sa_mask);
  for (int signal = 1; signal < NSIG; signal++) {
    // Cleared for every signal, so signalsStopRemoving restores only what this call itself
    // replaced.
    gInstalled[signal] = false;
    if (!terminating(signal)) continue;
    struct sigaction current;
    // A signal that is ignored, already handled, or uses an SA_SIGINFO handler keeps its
    // disposition.
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO))
      continue;  // ignored, or someone else's handler: left as it is
    gPrevious[signal] = current;
    // A signal is marked only when installing the handler succeeded.
    gInstalled[signal] = sigaction(signal, &remove, nullptr) == 0;
  }
}

void signalsStopRemoving() {
  for (int signal = 1; signal < NSIG; signal++) {
    // Puts back the saved disposition. Afterwards no signal is marked.
    if (gInstalled[signal]) sigaction(signal, &gPrevious[signal], nullptr);
    gInstalled[signal] = false;
  }
}
