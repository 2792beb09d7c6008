/*
 * Checks imageWritePpm. It covers the exact header and raw sample bytes, top-row-first order, a
 * round trip through the reader, the return value and the printed messages. It also covers what
 * becomes of the target path: devices, existing files' modes, the umask, symbolic links, hard
 * links, dangling links and paths that fopen refuses. makeImage fills a repeatable pattern, write
 * captures standard output around a call, and bytesOfNewFile gives the bytes a fresh file
 * receives, which every other route must match.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "image/ppm.h"
#include "support/temp_dir.h"

namespace {

// Each pixel's channels come from v = seed + 31x + 17y. For seed 5 at (1,0), v is 36, giving red
// 36, green 4 and blue 180.
Image *makeImage(int width, int height, unsigned seed) {
  Image *image = imageCreate(width, height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const unsigned v = seed + 31u * x + 17u * y;
      imageSetPixel(image, x, y, v & 0xFF, (v >> 3) & 0xFF, (v * 5) & 0xFF);
    }
  return image;
}

struct WriteResult {
  int result;
  std::string out;
};

WriteResult write(const Image *image, const std::string &path) {
  testing::internal::CaptureStdout();
  const int result = imageWritePpm(image, path.c_str());
  // Flushes stdio so the success or failure text reaches the descriptor-level capture before it is
  // read.
  std::fflush(stdout);
  return {result, testing::internal::GetCapturedStdout()};
}

std::string successMessage(const std::string &path) {
  return "\nO " + path + " foi gerado com sucesso.\n";
}

// "P6\n1 1\n255\n" is 11 bytes and one pixel adds 3, making 14.
TEST(PpmWrite, OnePixelFileIsFourteenBytes) {
  TempDir dir;
  Image *image = imageCreate(1, 1);
  imageSetPixel(image, 0, 0, 1, 2, 3);
  const std::string path = dir.file("one.ppm");
  WriteResult w = write(image, path);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.out, successMessage(path));
  // The length is passed explicitly because the expected string is raw bytes.
  EXPECT_EQ(readFile(path), std::string("P6\n1 1\n255\n\x01\x02\x03", 14));
  imageDestroy(image);
}

// Zero, newline and carriage-return samples must come out as is; the length of 17 keeps the
// embedded zero bytes in the expected string.
TEST(PpmWrite, BytesZeroAndTenAreWrittenUnchanged) {
  TempDir dir;
  Image *image = imageCreate(2, 1);
  imageSetPixel(image, 0, 0, 0, 10, 13);
  imageSetPixel(image, 1, 0, 10, 0, 255);
  const std::string path = dir.file("raw.ppm");
  ASSERT_EQ(write(image, path).result, 1);
  EXPECT_EQ(readFile(path), std::string("P6\n2 1\n255\n\x00\x0a\x0d\x0a\x00\xff", 17));
  imageDestroy(image);
}

TEST(PpmWrite, TopRowComesFirstAndReadsBackUnchanged) {
  TempDir dir;
  Image *image = makeImage(37, 23, 5);
  const std::string path = dir.file("round.ppm");
  ASSERT_EQ(write(image, path).result, 1);
  const std::string bytes = readFile(path);
  // The header "P6\n37 23\n255\n" is 13 bytes, so byte 13 is the first sample: the red of the top
  // row, y = 22.
  ASSERT_EQ(bytes.size(), std::string("P6\n37 23\n255\n").size() + 37 * 23 * 3);
  EXPECT_EQ(static_cast<unsigned char>(bytes[13]), imageRed(image, 0, 22));

  testing::internal::CaptureStdout();
  Image *back = imageReadPpm(path.c_str());
  // The reader's output is captured only to keep it out of the test log.
  testing::internal::GetCapturedStdout();
  ASSERT_NE(back, nullptr);
  for (int y = 0; y < 23; y++)
    for (int x = 0; x < 37; x++) {
      ASSERT_EQ(imageRed(back, x, y), imageRed(image, x, y));
      ASSERT_EQ(imageGreen(back, x, y), imageGreen(image, x, y));
      ASSERT_EQ(imageBlue(back, x, y), imageBlue(image, x, y));
    }
  // Written again, the same bytes.
  const std::string again = dir.file("again.ppm");
  ASSERT_EQ(write(back, again).result, 1);
  EXPECT_EQ(readFile(again), bytes);
  imageDestroy(back);
  imageDestroy(image);
}

TEST(PpmWrite, MissingFolderCannotBeOpened) {
  TempDir dir;
  Image *image = makeImage(2, 2, 1);
  const std::string path = dir.file("no/such/folder/out.ppm");
  WriteResult w = write(image, path);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.out, "\nN\xe3o foi possivel abrir o arquivo " + path + "\n");
  imageDestroy(image);
}

// Opening /dev/full succeeds but writing to it fails, so this reaches the write-failure message,
// not the open message, and the result is 0.
TEST(PpmWrite, FailedWriteIsReportedAsFailure) {
  Image *image = makeImage(64, 64, 2);
  WriteResult w = write(image, "/dev/full");
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.out, "\nNao foi possivel gravar o arquivo /dev/full\n");
  imageDestroy(image);
}

// The device must still be a character device afterwards, so the writer wrote to it in place and
// did not replace it with a regular file.
TEST(PpmWrite, DeviceIsWrittenDirectly) {
  Image *image = makeImage(3, 3, 3);
  EXPECT_EQ(write(image, "/dev/null").result, 1);
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  imageDestroy(image);
}

// Replacing an existing file keeps its 0640 mode. A directory with exactly one entry shows that no
// helper file is left beside it.
TEST(PpmWrite, ReplacedFileKeepsItsModeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.file("old.ppm");
  writeFile(path, "previous content");
  chmod(path.c_str(), 0640);
  Image *image = makeImage(4, 4, 4);
  ASSERT_EQ(write(image, path).result, 1);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(path).substr(0, 8), "P6\n4 4\n2");
  int entries = 0;
  for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path)) entries++;
  EXPECT_EQ(entries, 1);
  imageDestroy(image);
}

// A umask of 027 leaves 0640 of read-write for all; the old mask is put back right after the
// write.
TEST(PpmWrite, NewFileFollowsTheUmask) {
  TempDir dir;
  const mode_t old = umask(027);
  Image *image = makeImage(2, 2, 5);
  const std::string path = dir.file("new.ppm");
  ASSERT_EQ(write(image, path).result, 1);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  imageDestroy(image);
}

// lstat shows the name is still a link, while the new header is found in the file it points to.
TEST(PpmWrite, SymbolicLinkIsFollowedAndStays) {
  TempDir dir;
  const std::string target = dir.file("target.ppm");
  const std::string link = dir.file("link.ppm");
  writeFile(target, "old");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Image *image = makeImage(2, 2, 6);
  WriteResult w = write(image, link);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.out, successMessage(link));
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(target).substr(0, 7), "P6\n2 2\n");
  imageDestroy(image);
}

// The bytes the writer gives a new file: what every other route must match.
std::string bytesOfNewFile(const Image *image) {
  TempDir dir;
  const std::string path = dir.file("fresh.ppm");
  EXPECT_EQ(write(image, path).result, 1);
  return readFile(path);
}

// The writer must write in place here. The inode is unchanged, both names see the new bytes, and
// old content of 300 bytes is cut down to the new 56 (11 header bytes plus 45 samples). Empty old
// content grows to the same 56.
TEST(PpmWrite, HardLinkedFileIsWrittenInPlaceForEveryLink) {
  Image *image = makeImage(5, 3, 7);
  const std::string expected = bytesOfNewFile(image);
  // Longer, shorter and empty old content: the file ends up exactly as long
  // as the new one.
  for (const std::string &old : {std::string(300, 'x'), std::string("short"), std::string()}) {
    SCOPED_TRACE(old.size());
    TempDir dir;
    const std::string path = dir.file("out.ppm");
    const std::string other = dir.file("other-name.ppm");
    writeFile(path, old);
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    WriteResult w = write(image, path);
    EXPECT_EQ(w.result, 1);
    EXPECT_EQ(w.out, successMessage(path));
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(readFile(other), expected);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a new one";
    EXPECT_EQ(after.st_nlink, 2u);
    int entries = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path)) entries++;
    EXPECT_EQ(entries, 2) << "no temporary file left";
  }
  imageDestroy(image);
}

// A dangling link gets the file it names created, resolved from the link's own folder, so
// "../made.ppm" from sub/out.ppm lands in the top folder. Every link in the chain stays a link
// with the same text.
TEST(PpmWrite, DanglingLinkGetsTheFileItNames) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it names
    const char *created;                                     // the file that must appear
  };
  TempDir absolute;
  const std::string absoluteTarget = absolute.file("made.ppm");
  const Case cases[] = {
      {"relative, beside the link", {{"out.ppm", "made.ppm"}}, "made.ppm"},
      {"relative, in a subfolder", {{"out.ppm", "sub/made.ppm"}}, "sub/made.ppm"},
      {"relative, from a subfolder", {{"sub/out.ppm", "../made.ppm"}}, "made.ppm"},
      {"absolute", {{"out.ppm", absoluteTarget}}, nullptr},
      {"a chain of two", {{"out.ppm", "next.ppm"}, {"next.ppm", "made.ppm"}}, "made.ppm"},
  };
  Image *image = makeImage(3, 2, 8);
  // Uses one image for every case, so each created file must equal these bytes.
  const std::string expected = bytesOfNewFile(image);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir.path / "sub");
    for (const auto &[name, named] : c.links)
      ASSERT_EQ(symlink(named.c_str(), dir.file(name).c_str()), 0);
    const std::string path = dir.file(c.links[0].first);
    // A null `created` stands for the absolute case, whose file lies in the other temporary
    // folder.
    const std::string created = c.created ? dir.file(c.created) : absoluteTarget;

    // Fixes the umask at 022, so the new file's expected mode is 0644 whatever the runner's mask
    // is.
    const mode_t mask = umask(022);
    WriteResult w = write(image, path);
    umask(mask);
    EXPECT_EQ(w.result, 1);
    EXPECT_EQ(w.out, successMessage(path));
    for (const auto &[name, named] : c.links) {
      struct stat st;
      ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " stays a link";
      EXPECT_EQ(std::filesystem::read_symlink(dir.file(name)).string(), named);
    }
    struct stat st;
    ASSERT_EQ(lstat(created.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readFile(created), expected);
    // Removes the absolute target so the next case's dangling absolute link finds it missing
    // again.
    std::filesystem::remove(absoluteTarget);
  }
  imageDestroy(image);
}

// An empty path, a link into a missing folder and two links naming each other all give the open
// message and result 0. Afterwards the folder holds only the links that were made.
TEST(PpmWrite, PathsThatFopenRefusesGiveTheOpenMessageAndChangeNothing) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it names
    const char *path;                                        // in the folder; null: ""
  };
  const Case cases[] = {
      {"empty path", {}, nullptr},
      {"dangling link into a missing folder", {{"out.ppm", "missing/made.ppm"}}, "out.ppm"},
      {"links naming each other", {{"out.ppm", "back.ppm"}, {"back.ppm", "out.ppm"}}, "out.ppm"},
  };
  Image *image = makeImage(2, 2, 9);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto &[name, named] : c.links)
      ASSERT_EQ(symlink(named.c_str(), dir.file(name).c_str()), 0);
    const std::string path = c.path ? dir.file(c.path) : "";
    // The empty path, tried from inside the folder, changes nothing there.
    const std::filesystem::path start = std::filesystem::current_path();
    // Running from inside the folder means any file created for the empty path would appear in the
    // entry count below.
    std::filesystem::current_path(dir.path);
    WriteResult w = write(image, path);
    std::filesystem::current_path(start);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.out, "\nN\xe3o foi possivel abrir o arquivo " + path + "\n");
    size_t entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.path)) {
      entries++;
      EXPECT_TRUE(e.is_symlink()) << e.path();
    }
    EXPECT_EQ(entries, c.links.size());
  }
  imageDestroy(image);
}

}  // namespace
