// Signals while the writer changes a regular file, so that neither a
// file-size limit nor a terminating signal leaves a file half written or a
// file of this run's behind. "Terminating" is every signal whose default
// action ends the process (the core-dumping and real-time ones included)
// but SIGKILL, which cannot be caught, and SIGXFSZ, which is ignored while
// a file is written. Single-threaded use; the previous dispositions and
// mask come back when each step ends.
#ifndef IMAGE_OUTPUT_WRITE_SIGNALS_H
#define IMAGE_OUTPUT_WRITE_SIGNALS_H

#include <signal.h>

#include <sys/stat.h>

// SIGXFSZ ignored, so that a write past the file-size limit fails with
// EFBIG instead of ending the process.
void signalsIgnoreFileSize(struct sigaction *old);
void signalsRestoreFileSize(const struct sigaction *old);

// Terminating signals held back while a step must not be cut short
// (linking and renaming, changing a file in place); one that comes
// meanwhile acts once they are let through again.
void signalsHold(sigset_t *old);
void signalsRelease(const sigset_t *old);

// Until signalsStopRemoving, a terminating signal whose action is the
// default first removes the file of this run's that `folder` (AT_FDCWD for
// a full path) names `name`, if the name still holds the file `st`
// describes, then ends the process as it would have. `folder` must stay
// open until then.
void signalsRemoveOnExit(int folder, const char *name, const struct stat &st);
void signalsStopRemoving();

#endif
