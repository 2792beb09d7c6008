/*
 * Makes and removes a unique temporary folder, and records every entry below a folder as its
 * relative path, its mode and, for regular files, its bytes.
 */
#include "scratch_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  // mkdtemp fills in the XXXXXX and creates the folder with mode 0700, so the name is unique.
  std::string pattern = (fs::temp_directory_path() / "lumivex-rel.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // A test may have left a folder without write permission behind.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

std::map<std::string, FileState> snapshotFolder(const std::string &folder) {
  std::map<std::string, FileState> entries;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    struct stat st;
    // An entry that vanished during the walk is skipped; lstat records a symbolic link as itself,
    // not its target.
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    FileState state{"", st.st_mode};
    if (S_ISREG(st.st_mode)) state.bytes = readFile(entry.path().string());
    entries[fs::relative(entry.path(), folder).string()] = state;
  }
  return entries;
}

void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
