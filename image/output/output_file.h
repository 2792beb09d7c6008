// The output file, opened the way fopen(path, "wb") opens it but without
// truncating, so that the kernel applies all of its rules (link
// protections, the limit on links, /proc's links to open files, the umask
// and a folder's default ACL) and every later decision is taken on the
// file it opened. Where the file is named (its folder and its name in it)
// comes from the descriptor, never from the path looked up again.
//
// Nothing here prints; failures leave errno as the system set it.
#ifndef IMAGE_OUTPUT_OUTPUT_FILE_H
#define IMAGE_OUTPUT_OUTPUT_FILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

struct OutputFile {
  int fd = -1;           // open for writing
  bool created = false;  // the file did not exist before this run opened it
  struct stat st {};     // as opened
  int seals = 0;         // a memfd's seals (F_GET_SEALS), else 0
  std::string path;      // a path that named the file when it opened, or ""
  // The folder that names the file (O_PATH), or -1; only one on the file's
  // own file system, so that a file made there takes the room the file's
  // own blocks would take.
  int folder = -1;
  std::string name;  // the file's name in `folder`
};

// Opens `path` for writing as fopen "wb" would, without truncating. False
// (nothing opened) where fopen would fail too. A file the open creates is
// removed by a terminating signal until signalsStopRemoving (write_signals).
bool outputOpen(const char *path, OutputFile *out);

// Whether the file's seals let its content be written over (a memfd's).
bool outputSealsAllowWriting(const OutputFile &out);

// Whether `folder` still names the opened file under `name`.
bool outputStillNamed(const OutputFile &out);

// Removes the file this run created, if its name (or else its path) still
// holds it.
void outputRemoveCreated(const OutputFile &out);

// Closes the file and its folder; false when closing reports an error.
bool outputClose(OutputFile *out);

// Whether a file carries extended attributes (an ACL among them); true
// when that cannot be told.
bool outputHasAttributes(int fd);

#endif
