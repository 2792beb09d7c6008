#include "folder_snapshot.h"

#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

std::map<std::string, FileState> snapshotFolder(const std::string &folder) {
  std::map<std::string, FileState> entries;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    FileState state{"", st.st_mode};
    if (S_ISREG(st.st_mode)) state.bytes = readFile(entry.path().string());
    // Lexically: fs::relative would follow a link and file it under its target.
    entries[entry.path().lexically_relative(folder).string()] = state;
  }
  return entries;
}
