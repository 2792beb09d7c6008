// A private temporary folder for one test, removed with everything in it,
// and a snapshot of what a folder holds (names, bytes, modes) to show that
// a run changed nothing it should not have.
#ifndef TESTS_RELIABILITY_SCRATCH_FOLDER_H
#define TESTS_RELIABILITY_SCRATCH_FOLDER_H

#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>

struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  std::string path;
};

struct FileState {
  std::string bytes;  // empty for anything but a regular file
  mode_t mode;        // type and permission bits
  bool operator==(const FileState &) const = default;
};

// For readable failure messages.
inline void PrintTo(const FileState &state, std::ostream *os) {
  *os << "{mode " << std::oct << state.mode << std::dec << ", " << state.bytes.size() << " bytes}";
}

// Every entry below `folder`, by its path relative to it.
std::map<std::string, FileState> snapshotFolder(const std::string &folder);

void writeFile(const std::string &path, const std::string &bytes);
std::string readFile(const std::string &path);

#endif
