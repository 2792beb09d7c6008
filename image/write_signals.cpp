/*
 * Removes one staged file when a terminating signal arrives during a write, then lets the signal
 * end the process as it would have. signalsRemoveOnExit copies the folder, name, device and inode
 * into globals, because the handler cannot rely on anything else. It also installs removeAndDie
 * for each listed signal that still has its default action. signalsStopRemoving puts back exactly
 * those handlers. signalsHold and signalsRelease block and restore the same set around a critical
 * stretch, and the SIGXFSZ pair turns an oversized write into a failed call instead of a kill.
 */
#include "image/write_signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// The signals whose default action ends the process (SIGXFSZ is ignored).
const int kTerminating[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM,
                            SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};
// 10 signals.
const int kCount = sizeof kTerminating / sizeof kTerminating[0];

// What the handler removes: only what it needs, copied, since it may run
// at any point of the write.
struct Removal {
  int folder;
  char name[NAME_MAX + 1];
  dev_t dev;
  ino_t ino;
};
Removal gRemoval;
struct sigaction gPrevious[kCount];
bool gInstalled[kCount];

// The device and inode check unlinks only the file recorded, not another file now under that name;
// symlinks are looked at, not followed.
void removeAndDie(int signal) {
  struct stat st;
  if (fstatat(gRemoval.folder, gRemoval.name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      st.st_dev == gRemoval.dev && st.st_ino == gRemoval.ino)
    unlinkat(gRemoval.folder, gRemoval.name, 0);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  // Resets to the default action and unblocks the signal, which the handler's mask blocks, so the
  // raise ends the process with that signal.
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
  // With SIGXFSZ ignored, writing past the file size limit fails with EFBIG instead of
  // terminating.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, old);
}

void signalsRestoreFileSize(const struct sigaction *old) { sigaction(SIGXFSZ, old, nullptr); }

void signalsHold(sigset_t *old) {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kTerminating) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, old);
}

void signalsRelease(const sigset_t *old) { sigprocmask(SIG_SETMASK, old, nullptr); }

void signalsRemoveOnExit(int folder, const char *name, const struct stat &st) {
  const size_t length = std::strlen(name);
  // A negative folder or a name longer than NAME_MAX installs nothing, since the name must fit
  // gRemoval.name.
  if (folder < 0 || length > NAME_MAX) return;
  gRemoval.folder = folder;
  std::memcpy(gRemoval.name, name, length + 1);
  gRemoval.dev = st.st_dev;
  gRemoval.ino = st.st_ino;
  struct sigaction remove {};
  remove.sa_handler = removeAndDie;
  sigemptyset(&remove.sa_mask);
  // Every terminating signal is blocked while the handler runs, so a second one cannot interrupt
  // the check and unlink.
  for (int signal : kTerminating) sigaddset(&remove.sa_mask, signal);
  for (int i = 0; i < kCount; i++) {
    gInstalled[i] = false;
    struct sigaction current;
    if (sigaction(kTerminating[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO))
      continue;  // ignored, or someone else's handler: left as it is
    gPrevious[i] = current;
    // gInstalled records success per signal, so only the handlers actually replaced are restored.
    gInstalled[i] = sigaction(kTerminating[i], &remove, nullptr) == 0;
  }
}

void signalsStopRemoving() {
  for (int i = 0; i < kCount; i++)
    if (gInstalled[i]) sigaction(kTerminating[i], &gPrevious[i], nullptr);
  for (bool &installed : gInstalled) installed = false;
}
