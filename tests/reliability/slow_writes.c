// Preloaded into a program under test (LD_PRELOAD): each pwrite waits
// SLOW_WRITES_MS milliseconds before it is made, so that a test can act
// while the program is still writing its file.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef ssize_t (*pwrite_fn)(int, const void *, size_t, off_t);

static void wait_first(void) {
  const char *ms = getenv("SLOW_WRITES_MS");
  if (!ms) return;
  const long delay = strtol(ms, NULL, 10);
  struct timespec left = {delay / 1000, (delay % 1000) * 1000000L};
  const int saved = errno;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  errno = saved;
}

ssize_t pwrite(int fd, const void *bytes, size_t count, off_t offset) {
  static pwrite_fn real;
  if (!real) real = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite");
  wait_first();
  return real(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void *bytes, size_t count, off_t offset) {
  static pwrite_fn real;
  if (!real) real = (pwrite_fn)dlsym(RTLD_NEXT, "pwrite64");
  wait_first();
  return real(fd, bytes, count, offset);
}
