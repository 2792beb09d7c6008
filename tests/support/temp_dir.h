// Test helpers: a private temporary folder removed with everything in it,
// and small file utilities.
#ifndef TESTS_SUPPORT_TEMP_DIR_H
#define TESTS_SUPPORT_TEMP_DIR_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Each TempDir owns one new folder under the system temporary directory, and its destructor
// removes that folder with everything in it. mkdtemp rewrites the six X's in place, so the pattern
// has to be a writable string and not a literal.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivex-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  // The error_code overload keeps the destructor from throwing, and any failure to remove is
  // dropped.
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // Copies are deleted so only one object removes the folder.
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::string file(const std::string &name) const { return (path / name).string(); }
};

// Binary mode writes the bytes unchanged, and trunc replaces whatever the file held before.
inline void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// If the file cannot be opened, both iterators compare equal and the result is empty.
inline std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#endif
