/*
 * Makes the writer's new files inside a given folder: unnamed through O_TMPFILE where the file
 * system offers it, otherwise under a random hidden name that terminating signals remove. A name
 * goes away by an unlink (tempUnname, tempDiscard) or by a rename over the target
 * (tempRenameOver), and either way its removal on signals ends. A file without a name gets one
 * only for the rename, by linking its descriptor into the folder.
 */
#include "image/output/temp_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "image/output/write_signals.h"

namespace {

const int kAttempts = 100;

// Builds ".ppm" plus eight characters, each a byte taken modulo the 36 letters and digits: 12
// characters and a terminator. Without getrandom's eight bytes, they come from the process id and
// a counter that changes on each call.
void randomName(char name[16]) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned counter;
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + 40503u * counter++;
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>(seed >> (3 * i));
  }
  std::snprintf(name, 16, ".ppm");
  for (int i = 0; i < 8; i++) name[4 + i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
  name[12] = '\0';
}

// Only these errors mean O_TMPFILE is not offered; any other error from that open fails tempCreate
// outright.
bool offersUnnamed(int error) { return error != EOPNOTSUPP && error != EISDIR && error != EINVAL; }

// A free hidden name in `folder` for the open `fd`, or a new file under one
// when fd is -1.
bool nameFile(int folder, TempFile *temp) {
  char source[32];
  std::snprintf(source, sizeof source, "/proc/self/fd/%d", temp->fd);
  for (int attempt = 0; attempt < kAttempts; attempt++) {
    randomName(temp->name);
    if (temp->fd < 0) {
      temp->fd = openat(folder, temp->name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (temp->fd >= 0) return true;
    } else if (linkat(AT_FDCWD, source, folder, temp->name, AT_SYMLINK_FOLLOW) == 0 ||
               (errno != EEXIST && linkat(temp->fd, "", folder, temp->name, AT_EMPTY_PATH) == 0)) {
      return true;  // through /proc, which needs no privilege, or directly
    }
    // Any error but a name clash ends the search at once; otherwise up to 100 names are tried.
    if (errno != EEXIST) break;
  }
  temp->name[0] = '\0';
  return false;
}

}  // namespace

void tempUnname(int folder, TempFile *temp) {
  if (temp->name[0] == '\0') return;
  sigset_t mask;
  signalsHold(&mask);
  unlinkat(folder, temp->name, 0);
  temp->name[0] = '\0';
  signalsStopRemoving();
  signalsRelease(&mask);
}

bool tempCreate(int folder, TempFile *temp) {
  temp->fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  temp->name[0] = '\0';
  if (temp->fd >= 0) return true;
  if (offersUnnamed(errno)) return false;
  sigset_t mask;
  signalsHold(&mask);
  const bool made = nameFile(folder, temp);
  if (made) {
    struct stat st;
    fstat(temp->fd, &st);
    signalsRemoveOnExit(folder, temp->name, st);
  }
  signalsRelease(&mask);
  return made;
}

bool tempCreateUnnamed(int folder, TempFile *temp) {
  if (!tempCreate(folder, temp)) return false;
  tempUnname(folder, temp);
  return true;
}

bool tempRenameOver(int folder, TempFile *temp, const char *name) {
  sigset_t mask;
  signalsHold(&mask);
  const bool hadName = temp->name[0] != '\0';
  bool renamed = (hadName || nameFile(folder, temp)) && renameat(folder, temp->name, folder, name) == 0;
  if (renamed) {
    temp->name[0] = '\0';
  } else if (temp->name[0] != '\0') {
    unlinkat(folder, temp->name, 0);
    temp->name[0] = '\0';
  }
  // Only a name that tempCreate registered has a removal on signals to end; a name that nameFile
  // gives here is never registered, since signals stay held until it is gone.
  if (hadName) signalsStopRemoving();
  signalsRelease(&mask);
  return renamed;
}

void tempDiscard(int folder, TempFile *temp) {
  tempUnname(folder, temp);
  if (temp->fd >= 0) close(temp->fd);
  temp->fd = -1;
}
