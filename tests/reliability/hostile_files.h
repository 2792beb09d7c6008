// Hostile PPM files that both programs are tested with: files the reader
// must refuse, in either build, with the message it prints for each.
#ifndef TESTS_RELIABILITY_HOSTILE_FILES_H
#define TESTS_RELIABILITY_HOSTILE_FILES_H

#include <ostream>
#include <string>
#include <vector>

// Pixel bytes that differ from their neighbours.
inline std::string hostilePixels(int count) {
  std::string bytes;
  for (int i = 0; i < count; i++) bytes.push_back(static_cast<char>((i * 37 + 11) % 256));
  return bytes;
}

enum class Refusal {
  Silent,      // not a P6 file, or it ends inside the header: nothing printed
  Allocation,  // an image that cannot be created
  Incomplete,  // the file ends before the pixel data do
};

struct UnreadableFile {
  const char *name;
  std::string bytes;
  Refusal refusal;
};

// What the reader prints on standard output for `path`.
inline std::string refusalMessage(Refusal refusal, const std::string &path) {
  switch (refusal) {
    case Refusal::Silent: return "";
    case Refusal::Allocation: return "N\xe3o foi possivel alocar a imagem " + path + " \n";
    case Refusal::Incomplete: return path + " esta incompleto\n";
  }
  return "";
}

inline const std::vector<UnreadableFile> &unreadableFiles() {
  const auto pixels = hostilePixels;
  // 100 bytes in all, for a header that claims 60000 x 30000 pixels (5.4 GB).
  const std::string hugeHeader = "P6\n60000 30000\n255\n";
  static const std::vector<UnreadableFile> files = {
      {"EmptyFile", "", Refusal::Silent},
      {"MagicP3", "P3\n4 3\n255\n0 0 0\n", Refusal::Silent},
      {"MagicP5", "P5\n4 3\n255\n" + pixels(12), Refusal::Silent},
      {"MagicLowerCase", "p6\n4 3\n255\n" + pixels(36), Refusal::Silent},
      {"MagicWithBlank", "P6 \n4 3\n255\n" + pixels(36), Refusal::Silent},
      {"MagicLineHoldsSize", "P6 4 3 255\n" + pixels(36), Refusal::Silent},
      {"CrLfLineEnds", "P6\r\n4 3\r\n255\r\n" + pixels(36), Refusal::Silent},
      {"HeaderEndsBeforeMaximum", "P6\n4 3\n", Refusal::Silent},
      {"HeaderEndsInComment", "P6\n4 3\n# no maximum", Refusal::Silent},
      {"HeaderOfLongCommentsOnly", "P6\n#" + std::string(300, 'c') + "\n#" + std::string(90, 'd'),
       Refusal::Silent},
      {"Claims60000x30000In100Bytes", hugeHeader + pixels(100 - static_cast<int>(hugeHeader.size())),
       Refusal::Incomplete},
      {"PixelCountIs2To31", "P6\n65536 32768\n255\n" + pixels(30), Refusal::Allocation},
      {"PixelCountOverInt32", "P6\n46341 46341\n255\n" + pixels(30), Refusal::Allocation},
      {"WidthBeyond32Bits", "P6\n4294967297 1\n255\n" + pixels(3), Refusal::Allocation},
      {"HeightBeyond32Bits", "P6\n1 2147483648\n255\n" + pixels(3), Refusal::Allocation},
      {"NegativeBeyond32Bits", "P6\n-2147483649 1\n255\n" + pixels(3), Refusal::Allocation},
      {"MaximumBeyond32Bits", "P6\n4 3\n99999999999999999999\n" + pixels(36), Refusal::Allocation},
      {"WidthOf300Digits", "P6\n" + std::string(300, '9') + " 1\n255\n" + pixels(3),
       Refusal::Allocation},
      {"TruncatedPixelData", "P6\n4 3\n255\n" + pixels(20), Refusal::Incomplete},
      {"PixelDataMissing", "P6\n4 3\n255\n", Refusal::Incomplete},
  };
  return files;
}

// Test names and failure messages show the file by its name.
inline void PrintTo(const UnreadableFile &file, std::ostream *os) { *os << file.name; }

#endif
