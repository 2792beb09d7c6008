// What a folder holds (names, bytes, modes), to show that a run changed
// nothing it should not have.
#ifndef TESTS_RELIABILITY_FOLDER_SNAPSHOT_H
#define TESTS_RELIABILITY_FOLDER_SNAPSHOT_H

#include <sys/types.h>

#include <map>
#include <ostream>
#include <string>

struct FileState {
  std::string bytes;  // empty for anything but a regular file
  mode_t mode;        // type and permission bits
  bool operator==(const FileState &) const = default;
};

// For readable failure messages.
inline void PrintTo(const FileState &state, std::ostream *os) {
  *os << "{mode " << std::oct << state.mode << std::dec << ", " << state.bytes.size() << " bytes}";
}

// Every entry below `folder`, by its path relative to it; links not followed.
std::map<std::string, FileState> snapshotFolder(const std::string &folder);

#endif
