/*
 * Checks imageReadPpm on P6 files written into a temporary folder. The cases cover header parsing,
 * the placement of file rows, failures that give null with or without a printed message, and pixel
 * data that spans read blocks. The fixture's read writes the bytes, captures standard output
 * around the call, and returns the image, the printed text and the path, which message checks
 * compare against. kLumivex switches the expectations where the two builds differ: the length of a
 * header line piece, and whether a zero or negative size gives an empty image.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "image/ppm.h"
#include "support/temp_dir.h"

namespace {

#ifdef IMAGE_LUMIVEX_BUILD
const bool kLumivex = true;
#else
const bool kLumivex = false;
#endif

// Lets unique_ptr release images through imageDestroy, so a test stopped by a failed ASSERT does
// not leak.
struct ImageDeleter {
  void operator()(Image *image) const { imageDestroy(image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

struct ReadResult {
  ImagePtr image;
  std::string out;  // what the reader printed
  std::string path;
};

class PpmRead : public testing::Test {
 protected:
  TempDir dir;
  ReadResult read(const std::string &bytes) {
    ReadResult r;
    r.path = dir.file("in.ppm");
    writeFile(r.path, bytes);
    testing::internal::CaptureStdout();
    r.image.reset(imageReadPpm(r.path.c_str()));
    // The capture works at the descriptor level, so text still held in stdio's buffer must be
    // flushed first or it would be missed.
    std::fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    return r;
  }
};

// Builds raw pixel bytes from ints; zero bytes stay inside the std::string, and concatenating with
// + keeps them.
std::string pixels(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

void expectPixel(const Image *image, int x, int y, int r, int g, int b) {
  EXPECT_EQ(imageRed(image, x, y), r) << "at " << x << "," << y;
  EXPECT_EQ(imageGreen(image, x, y), g) << "at " << x << "," << y;
  EXPECT_EQ(imageBlue(image, x, y), b) << "at " << x << "," << y;
}

// The file's first row is the image's top row, at y = height-1, so bytes 1,2,3 land at (0,1) and
// bytes 7,8,9 at (0,0).
TEST_F(PpmRead, FirstFileRowBecomesTopRow) {
  ReadResult r = read("P6\n2 2\n255\n" + pixels({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  ASSERT_TRUE(r.image);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(imageWidth(r.image.get()), 2);
  EXPECT_EQ(imageHeight(r.image.get()), 2);
  expectPixel(r.image.get(), 0, 1, 1, 2, 3);
  expectPixel(r.image.get(), 1, 1, 4, 5, 6);
  expectPixel(r.image.get(), 0, 0, 7, 8, 9);
  expectPixel(r.image.get(), 1, 0, 10, 11, 12);
}

TEST_F(PpmRead, SingleRowKeepsPixelOrder) {
  ReadResult r = read("P6\n2 1\n255\n" + pixels({1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(r.image);
  expectPixel(r.image.get(), 0, 0, 1, 2, 3);
  expectPixel(r.image.get(), 1, 0, 4, 5, 6);
}

// Headers that must give the same 2 x 1 image as the plain one.
struct EquivalentHeader {
  const char *name;
  std::string header;
};

class PpmEquivalentHeader : public PpmRead, public testing::WithParamInterface<EquivalentHeader> {};

TEST_P(PpmEquivalentHeader, ReadsTheSameImage) {
  ReadResult r = read(GetParam().header + pixels({1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(r.image) << GetParam().name;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(imageWidth(r.image.get()), 2);
  EXPECT_EQ(imageHeight(r.image.get()), 1);
  expectPixel(r.image.get(), 0, 0, 1, 2, 3);
  expectPixel(r.image.get(), 1, 0, 4, 5, 6);
}

// Every header describes a 2 x 1 image, and each reads the same six data bytes one byte per
// sample, even with maximum 15 or 65535. A token that is not a number drops the rest of its line,
// so the 7 in "2x7" and the 9 in "-x 9" never count. After the maximum exactly one byte of any
// kind is consumed as the separator.
INSTANTIATE_TEST_SUITE_P(
    Headers, PpmEquivalentHeader,
    testing::Values(
        EquivalentHeader{"comments", "P6\n# made by hand\n2 1\n# another\n255\n"},
        EquivalentHeader{"comment after numbers", "P6\n2 # w\n1 # h\n255\n"},
        EquivalentHeader{"extra white space", "P6\n \t2\r\n\v\f 1\n\n255\n"},
        EquivalentHeader{"maximum 15", "P6\n2 1\n15\n"},
        EquivalentHeader{"maximum 65535", "P6\n2 1\n65535\n"},
        EquivalentHeader{"plus signs", "P6\n+2 +1\n+255\n"},
        EquivalentHeader{"text glued to width", "P6\n2x7\n1\n255\n"},
        EquivalentHeader{"sign without digit is text", "P6\n-x 9\n2 1 255\n"},
        EquivalentHeader{"separator is any byte", "P6\n2 1\n255A"}),
    [](const testing::TestParamInfo<EquivalentHeader> &info) {
      // Parameter names may hold only letters, digits and underscores, so "comment after numbers"
      // becomes comment_after_numbers.
      std::string name = info.param.name;
      for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Files that give no image and print nothing.
class PpmSilentFailure : public PpmRead, public testing::WithParamInterface<std::string> {};

TEST_P(PpmSilentFailure, GivesNullAndPrintsNothing) {
  ReadResult r = read(GetParam());
  EXPECT_FALSE(r.image);
  EXPECT_EQ(r.out, "");
}

// None of these yields an image and none prints anything. The magic must be "P6" followed by
// exactly a newline, so a carriage return, a trailing space, lowercase, P3 or the whole header on
// one line all fail. Headers that end before the maximum, including one inside a 300-byte
// unterminated comment, fail the same way.
INSTANTIATE_TEST_SUITE_P(Files, PpmSilentFailure,
                         testing::Values("", "P6", "P6\r\n2 1\n255\n", "P6 \n2 1\n255\n",
                                         "p6\n2 1\n255\n", "P3\n2 1\n255\n", "P6 2 1 255\n",
                                         "P6\n2", "P6\n2 1\n# no maximum yet",
                                         "P6\n2 1\n#" + std::string(300, 'x')));

// Only one separator byte is consumed after the maximum. Here that byte is '\r', so the '\n' (10)
// becomes the first red, every sample shifts by one, and byte 6 is left unread.
TEST_F(PpmRead, CarriageReturnAfterMaximumShiftsThePixels) {
  ReadResult r = read("P6\n2 1\n255\r\n" + pixels({1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(r.image);
  expectPixel(r.image.get(), 0, 0, 10, 1, 2);
  expectPixel(r.image.get(), 1, 0, 3, 4, 5);
}

// The space after 255 is the separator, so "#ab" is read as the first pixel rather than as a
// comment.
TEST_F(PpmRead, CommentOnMaximumLineBecomesPixelData) {
  ReadResult r = read("P6\n1 1\n255 #ab");
  ASSERT_TRUE(r.image);
  expectPixel(r.image.get(), 0, 0, '#', 'a', 'b');
}

// With the kLumivex piece length of 79, the first piece is the '#' and 78 'c's and is discarded.
// The next piece begins "123", which is taken as the width; its trailing "zzz" is text, so the
// rest of the line goes. The 400 zero bytes supply the 369 bytes that 123 pixels need.
TEST_F(PpmRead, LongCommentIsDiscardedInPiecesOfTheLineLimit) {
  // Byte 1 is the number sign, bytes 80-82 the digits 1 2 3, byte 83 a letter.
  std::string comment = "#" + std::string(78, 'c') + "123" + std::string(17, 'z') + "\n";
  ASSERT_EQ(comment.size(), 100u);
  ReadResult r = read("P6\n" + comment + "1 1\n255\n" + pixels({7, 8, 9}) + std::string(400, '\0'));
  ASSERT_TRUE(r.image);
  if (kLumivex) {
    // 123 comes from the second piece; the rest of that line is discarded,
    // so the height and the maximum are the two 1s and "255\n" is pixel data.
    EXPECT_EQ(imageWidth(r.image.get()), 123);
    EXPECT_EQ(imageHeight(r.image.get()), 1);
    expectPixel(r.image.get(), 0, 0, '2', '5', '5');
  } else {
    EXPECT_EQ(imageWidth(r.image.get()), 1);
    EXPECT_EQ(imageHeight(r.image.get()), 1);
    expectPixel(r.image.get(), 0, 0, 7, 8, 9);
  }
}

// Example: with a comment one byte short of the limit, the piece takes the first '1' too, so the
// width is 23 and the maximum is 5. At exactly the limit the width is 123. One byte over, the next
// piece starts with 'c', so the line is dropped and "5 1" gives the size.
TEST_F(PpmRead, DiscardedPieceIsExactlyTheLineLimit) {
  // Digits right after a comment of `length` bytes: they start the next
  // piece only when the comment fills the line limit exactly; one byte less
  // and the first digit goes with the piece, one byte more and the next
  // piece is text, discarded to the end of the line.
  const int limit = kLumivex ? 79 : 255;
  const struct {
    int length;
    int width;
  } cases[] = {{limit - 1, 23}, {limit, 123}, {limit + 1, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    // The '#' plus length-1 letters makes a comment of exactly `length` bytes.
    const std::string comment = "#" + std::string(c.length - 1, 'c');
    ReadResult r = read("P6\n" + comment + "123 1\n5 1\n255\n" + std::string(400, '\0'));
    ASSERT_TRUE(r.image);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(imageWidth(r.image.get()), c.width);
    EXPECT_EQ(imageHeight(r.image.get()), 1);
  }
}

// The two builds differ here: one gives a 0 x 0 image even though the height is 4, the other
// prints the allocation message with the path and gives null.
TEST_F(PpmRead, ZeroWidthGivesEmptyImageInLumivexOnly) {
  ReadResult r = read("P6\n0 4\n255\n");
  if (kLumivex) {
    ASSERT_TRUE(r.image);
    EXPECT_EQ(imageWidth(r.image.get()), 0);
    EXPECT_EQ(imageHeight(r.image.get()), 0);
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_FALSE(r.image);
    EXPECT_EQ(r.out, "N\xe3o foi possivel alocar a imagem " + r.path + " \n");
  }
}

TEST_F(PpmRead, NegativeHeightGivesEmptyImageInLumivexOnly) {
  ReadResult r = read("P6\n3 -2\n255\n");
  EXPECT_EQ(static_cast<bool>(r.image), kLumivex);
}

// Each header has a size that cannot be created: 65536 by 65536, a width past 32 bits, a height
// past any integer, or a maximum one past int's range. Each prints the allocation message rather
// than the incomplete one.
TEST_F(PpmRead, SizesThatCannotBeCreatedReportTheAllocation) {
  for (const char *header : {"P6\n65536 65536\n255\n", "P6\n4294967297 1\n255\n",
                             "P6\n1 99999999999999999999\n255\n", "P6\n1 1\n2147483648\n"}) {
    ReadResult r = read(std::string(header) + pixels({1, 2, 3}));
    EXPECT_FALSE(r.image) << header;
    EXPECT_EQ(r.out, "N\xe3o foi possivel alocar a imagem " + r.path + " \n") << header;
  }
}

// Zero, five and one data bytes are all short of the six a 2 x 1 image needs, and each gives the
// "incomplete" message naming the path.
TEST_F(PpmRead, TruncatedPixelDataIsAFailedRead) {
  for (const std::string &data : {std::string(), pixels({1, 2, 3, 4, 5}), pixels({1})}) {
    ReadResult r = read("P6\n2 1\n255\n" + data);
    EXPECT_FALSE(r.image);
    EXPECT_EQ(r.out, r.path + " esta incompleto\n");
  }
}

// The header claims 5.4 billion data bytes but the file holds 80, and the expected result is the
// "incomplete" message rather than the allocation one.
TEST_F(PpmRead, HugeClaimInSmallFileIsRefused) {
  ReadResult r = read("P6\n60000 30000\n255\n" + std::string(80, 'x'));
  EXPECT_FALSE(r.image);
  EXPECT_EQ(r.out, r.path + " esta incompleto\n");
}

TEST_F(PpmRead, BytesAfterThePixelsAreIgnored) {
  ReadResult r = read("P6\n1 1\n255\n" + pixels({1, 2, 3}) + "trailing");
  ASSERT_TRUE(r.image);
  expectPixel(r.image.get(), 0, 0, 1, 2, 3);
}

TEST_F(PpmRead, MissingFileIsReported) {
  const std::string path = dir.file("absent.ppm");
  testing::internal::CaptureStdout();
  Image *image = imageReadPpm(path.c_str());
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), path + " nao pode ser aberto\n");
  EXPECT_EQ(image, nullptr);
}

// The data is 180000 bytes, more than one read block is assumed to hold. Example of the index: at
// y=0, x=0 it is 199*300*3 = 179100, the start of the last file row.
TEST_F(PpmRead, LargeImageCrossesReadBlocks) {
  const int width = 300, height = 200;
  std::string data;
  for (int i = 0; i < width * height * 3; i++) data.push_back(static_cast<char>(i * 7 % 251));
  ReadResult r = read("P6\n300 200\n255\n" + data);
  ASSERT_TRUE(r.image);
  for (int y = 0; y < height; y += 37)
    for (int x = 0; x < width; x += 41) {
      const int i = ((height - 1 - y) * width + x) * 3;
      expectPixel(r.image.get(), x, y, (i * 7) % 251, ((i + 1) * 7) % 251, ((i + 2) * 7) % 251);
    }
}

// Rows of any width, each read across the buffer's edges, land whole in
// their planes: every pixel against the file's bytes.
TEST_F(PpmRead, EveryPixelLandsInItsPlaneForAnyWidth) {
  // The widths sit around a 16-pixel block, plus 47 and 21846, whose row of 65538 bytes is just
  // over 65536.
  for (const int width : {1, 15, 16, 17, 47, 21846}) {
    // Gives each width at least 70000 pixels, e.g. width 16 has 4375+3 = 4378 rows, so reads cross
    // buffer edges mid-row.
    const int height = 70000 / width + 3;
    std::string data(static_cast<size_t>(width) * height * 3, '\0');
    // Derives each byte from its index, so every position has a known expected value.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ReadResult r = read(header + data);
    ASSERT_TRUE(r.image) << width;
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 3;
        ASSERT_EQ(imageRed(r.image.get(), x, y), static_cast<unsigned char>(data[i])) << width;
        ASSERT_EQ(imageGreen(r.image.get(), x, y), static_cast<unsigned char>(data[i + 1])) << width;
        ASSERT_EQ(imageBlue(r.image.get(), x, y), static_cast<unsigned char>(data[i + 2])) << width;
      }
  }
}

}  // namespace
