// Loading files into the views: what the canvases show, their raster size,
// the log, and files that cannot be read.
#include <string>
#include <vector>

#include "frontend/callbacks.h"
#include "lumivex_fixture.h"

using LoadTest = LumivexTest;

// Big enough that neither the button rows nor the other column stretch it,
// so the canvas shows it pixel for pixel.
static const Pattern kWide{600, 300, 1};
// A second picture of another width and seed, so the right view's picture cannot be mistaken for
// the left one's.
static const Pattern kOther{560, 300, 9};

// Each pass loads a picture with its own seed (3 for left, 4 for right) into one view; the log is
// compared with its contents before that load, so the second pass adds exactly one more entry.
TEST_F(LoadTest, LoadIntoEachViewShowsTheImageAtItsSize) {
  for (int nth : {0, 1}) {
    SCOPED_TRACE(nth == 0 ? "left" : "right");
    ViewState *view = nth == 0 ? left : right;
    ViewState *other = nth == 0 ? right : left;
    const Pattern pattern{kWide.width, kWide.height, nth + 3};
    const std::string file = writePicture("view" + std::to_string(nth) + ".ppm", pattern);
    const std::string logBefore = log();

    EXPECT_EQ(load(nth, file.c_str()), IUP_DEFAULT);
    ASSERT_NE(view->image, nullptr);
    EXPECT_EQ(imageWidth(view->image), 600);
    EXPECT_EQ(imageHeight(view->image), 300);
    EXPECT_STREQ(IupGetAttribute(view->canvas, "RASTERSIZE"), "600x300");
    expectShows(view->canvas, pattern);
    EXPECT_EQ(log(), logBefore + "\n" + file);  // in the file at once
    // Only on the first pass is the other view, the right one, still untouched, so only then can
    // it be checked as empty and white.
    if (nth == 0) {
      EXPECT_EQ(other->image, nullptr);
      EXPECT_TRUE(showsWhite(other->canvas));
    }
  }
  // The driver records each file dialog in order: one per load, both with the same settings.
  const auto dialogs = iupTestFileDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  for (const IupTestFileDialog &dialog : dialogs) {
    EXPECT_EQ(dialog.title, "Selecione o arquivo ");
    EXPECT_EQ(dialog.action, "open");
    EXPECT_EQ(dialog.filterName, "PPM files");
    EXPECT_EQ(dialog.filterPatterns, std::vector<std::string>{"*.ppm"});
    EXPECT_TRUE(dialog.modal);
  }
  iupTestPress("Exit");
  // After Exit the log holds just the two entries, each preceded by a newline; closing adds
  // nothing.
  EXPECT_EQ(log(), "\n" + path("view0.ppm") + "\n" + path("view1.ppm"));
}

// The first load sets a 600-wide canvas; loading a 400x260 picture into the same view must reset
// RASTERSIZE and let the shown width drop below the earlier one.
TEST_F(LoadTest, NewImageReplacesTheOldOneAndTheWindowShrinks) {
  load(0, writePicture("big.ppm", kWide).c_str());
  const int widthBefore = iupTestCanvasPixels(left->canvas).width;
  const Pattern smaller{400, 260, 5};
  EXPECT_EQ(load(0, writePicture("small.ppm", smaller).c_str()), IUP_DEFAULT);
  EXPECT_STREQ(IupGetAttribute(left->canvas, "RASTERSIZE"), "400x260");
  expectShows(left->canvas, smaller);
  EXPECT_LT(iupTestCanvasPixels(left->canvas).width, widthBefore);
}

TEST_F(LoadTest, SmallImageIsStretchedToFillItsCanvas) {
  // The right column's buttons are wider than 40 pixels and the left
  // column higher than 20: the picture is drawn at the canvas's size.
  load(0, writePicture("left.ppm", kWide).c_str());
  // At 40x20 the picture is smaller than the space the layout gives the right canvas, so the shown
  // area is strictly larger in both directions.
  const Pattern tiny{40, 20, 2};
  load(1, writePicture("tiny.ppm", tiny).c_str());
  EXPECT_STREQ(IupGetAttribute(right->canvas, "RASTERSIZE"), "40x20");
  const IupTestPixels shown = iupTestCanvasPixels(right->canvas);
  ASSERT_GT(shown.width, 40);
  ASSERT_GT(shown.height, 20);
  // Reads the shown RGB triple at a screen column and row, rows counted from the top, three bytes
  // per pixel.
  const auto at = [&](int column, int row) {
    const unsigned char *p = &shown.rgb[(size_t(row) * shown.width + column) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // The pattern's colour at (x, y), with y counted from the bottom.
  const auto pixel = [&](int x, int y) {
    return std::vector<int>{tiny.red(x, y), tiny.green(x, y), tiny.blue(x, y)};
  };
  // The shown corners must be the picture's corners: the top screen row is pattern row 19, the top
  // picture row, and the bottom screen row is row 0, so the stretch keeps the orientation.
  EXPECT_EQ(at(0, 0), pixel(0, 19));
  EXPECT_EQ(at(shown.width - 1, 0), pixel(39, 19));
  EXPECT_EQ(at(0, shown.height - 1), pixel(0, 0));
  EXPECT_EQ(at(shown.width - 1, shown.height - 1), pixel(39, 0));
}

TEST_F(LoadTest, CancelLeavesViewPictureAndLogAsTheyWere) {
  const std::string file = writePicture("kept.ppm", kWide);
  load(0, file.c_str());
  Image *before = left->image;
  // A null answer cancels the dialog: load_cb returns 0, and the image pointer, raster size and
  // pixels stay as they were.
  EXPECT_EQ(load(0, nullptr), 0);
  EXPECT_EQ(left->image, before);
  EXPECT_STREQ(IupGetAttribute(left->canvas, "RASTERSIZE"), "600x300");
  expectShows(left->canvas, kWide);
  EXPECT_EQ(load(1, nullptr), 0);
  EXPECT_EQ(right->image, nullptr);
  // Three dialogs: the good load, the left cancel and the right cancel; the last one records no
  // choice.
  ASSERT_EQ(iupTestFileDialogs().size(), 3u);
  EXPECT_FALSE(iupTestFileDialogs()[2].chosen);
  iupTestPress("Exit");
  EXPECT_EQ(log(), "\n" + file);
}

TEST_F(LoadTest, SameFileTwiceIsLoggedTwice) {
  const std::string file = writePicture("twice.ppm", kWide);
  // Every successful load is logged, even a repeat of the same path.
  EXPECT_EQ(load(0, file.c_str()), IUP_DEFAULT);
  EXPECT_EQ(load(0, file.c_str()), IUP_DEFAULT);
  expectShows(left->canvas, kWide);
  iupTestPress("Exit");
  EXPECT_EQ(log(), "\n" + file + "\n" + file);
}

// Files that cannot be read as a PPM image, each loaded after a good one.
struct BadFile {
  // name is both the test name's suffix and the file's stem; bytes is the file's exact content.
  const char *name;
  std::string bytes;
};

// Makes gtest print a parameter as its name instead of its raw bytes.
void PrintTo(const BadFile &file, std::ostream *out) { *out << file.name; }

class FailedLoadTest : public LumivexTest, public ::testing::WithParamInterface<BadFile> {};

// Both views are filled first, so the test can see that a failed load clears only the left view
// and leaves the right one showing kOther.
TEST_P(FailedLoadTest, EmptiesTheViewClearsItsCanvasAndLogsNothing) {
  const std::string good = writePicture("good.ppm", kWide);
  load(0, good.c_str());
  load(1, writePicture("other.ppm", kOther).c_str());
  const std::string bad = path(std::string(GetParam().name) + ".ppm");
  writeBytes(bad, GetParam().bytes);

  // A refused file makes load_cb return 0, not IUP_DEFAULT.
  EXPECT_EQ(load(0, bad.c_str()), 0);
  // Without a chosen file the checks below would say nothing about the reader, so the test stops
  // here.
  ASSERT_TRUE(iupTestFileDialogs().back().chosen) << "the driver could not choose the file";
  EXPECT_EQ(left->image, nullptr);
  EXPECT_TRUE(showsWhite(left->canvas)) << "no stale picture";
  // The raster size keeps good.ppm's 600x300.
  EXPECT_STREQ(IupGetAttribute(left->canvas, "RASTERSIZE"), "600x300") << "no new layout";
  expectShows(right->canvas, kOther);
  IupUpdate(left->canvas);  // a later paint draws nothing either
  iupTestSettle();
  EXPECT_TRUE(showsWhite(left->canvas));

  // The program goes on: the next good file loads.
  EXPECT_EQ(load(0, good.c_str()), IUP_DEFAULT);
  expectShows(left->canvas, kWide);
  iupTestPress("Exit");
  // The bad file leaves no entry: only the two good loads and the reload are logged.
  EXPECT_EQ(log(), "\n" + good + "\n" + path("other.ppm") + "\n" + good);
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, FailedLoadTest,
    ::testing::Values(BadFile{"empty", ""}, BadFile{"crlf", "P6\r\n2 2\r\n255\r\n123456789012"},
                      BadFile{"ascii", "P3\n1 1\n255\n1 2 3\n"},
                      BadFile{"header_cut", "P6\n600"}, BadFile{"comment_cut", "P6\n4 4\n# max"},
                      BadFile{"too_big", "P6\n100000 100000\n255\nxyz"},
                      BadFile{"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}),
    [](const auto &info) { return std::string(info.param.name); });

// A PPM header with a zero or negative dimension and no pixel data after it.
struct EmptyHeader {
  const char *name;
  const char *header;
};

void PrintTo(const EmptyHeader &header, std::ostream *out) { *out << header.name; }

class EmptyImageTest : public LumivexTest, public ::testing::WithParamInterface<EmptyHeader> {};

// Such a header still loads: the view gets a 0x0 image and a log entry, the canvas stays white,
// and calling repaint_cb on it directly returns IUP_DEFAULT.
TEST_P(EmptyImageTest, LoadsIsLoggedAndDrawsNothing) {
  load(0, writePicture("before.ppm", kWide).c_str());
  const std::string file = path(std::string(GetParam().name) + ".ppm");
  writeBytes(file, GetParam().header);
  EXPECT_EQ(load(0, file.c_str()), IUP_DEFAULT);
  ASSERT_NE(left->image, nullptr);
  EXPECT_EQ(imageWidth(left->image), 0);
  EXPECT_EQ(imageHeight(left->image), 0);
  EXPECT_STREQ(IupGetAttribute(left->canvas, "RASTERSIZE"), "0x0");
  EXPECT_TRUE(showsWhite(left->canvas));
  EXPECT_EQ(repaint_cb(left->canvas, 0.0, 0.0), IUP_DEFAULT);
  iupTestPress("Exit");
  EXPECT_EQ(log(), "\n" + path("before.ppm") + "\n" + file);
}

INSTANTIATE_TEST_SUITE_P(NonPositiveSizes, EmptyImageTest,
                         ::testing::Values(EmptyHeader{"zero", "P6\n0 0\n255\n"},
                                           EmptyHeader{"zero_width", "P6\n0 7\n255\n"},
                                           EmptyHeader{"negative", "P6\n-3 5\n255\n"}),
                         [](const auto &info) { return std::string(info.param.name); });
