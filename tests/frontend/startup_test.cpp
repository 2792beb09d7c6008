// The window as Lumivex opens it, and the log it starts.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "lumivex_fixture.h"

using StartupTest = LumivexTest;

// The window must be placed at (0, 0) with TITLE and SIZE left unset, and have exactly two
// canvases, both white at the toolkit's default size and of equal height.
TEST_F(StartupTest, WindowOpensAtTheTopLeftWithTwoEmptyCanvases) {
  Ihandle *dialog = iupTestDialog();
  ASSERT_NE(dialog, nullptr);
  int x = -1;
  int y = -1;
  bool placed = false;
  ASSERT_TRUE(iupTestWindowPlacement(dialog, &x, &y, &placed));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(placed);
  EXPECT_EQ(IupGetAttribute(dialog, "TITLE"), nullptr) << "the window has no title";
  EXPECT_EQ(IupGetAttribute(dialog, "SIZE"), nullptr);

  for (int nth : {0, 1}) {
    Ihandle *canvas = iupTestCanvas(nth);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(IupGetAttribute(canvas, "RASTERSIZE"), nullptr) << "the toolkit's default size";
    EXPECT_TRUE(showsWhite(canvas)) << "canvas " << nth;
  }
  // No third canvas exists.
  EXPECT_EQ(iupTestCanvas(2), nullptr);
  EXPECT_EQ(iupTestCanvasPixels(iupTestCanvas(0)).height,
            iupTestCanvasPixels(iupTestCanvas(1)).height);
}

TEST_F(StartupTest, ViewsAreBoundToTheirCanvasesAndEmpty) {
  EXPECT_NE(left, right);
  EXPECT_EQ(left->canvas, iupTestCanvas(0));
  EXPECT_EQ(right->canvas, iupTestCanvas(1));
  EXPECT_EQ(left->dialog, iupTestDialog());
  EXPECT_EQ(right->dialog, iupTestDialog());
  EXPECT_NE(left->cd, nullptr) << "created after the window was shown";
  EXPECT_NE(right->cd, nullptr);
  EXPECT_NE(left->cd, right->cd);
  EXPECT_EQ(left->image, nullptr);
  EXPECT_EQ(right->image, nullptr);
  // Neither view has a time recorded yet.
  EXPECT_EQ(left->seconds, 0.0);
  EXPECT_EQ(right->seconds, 0.0);
}

// Each button is found by title and index among the buttons with that title; ACTION names its
// callback, gc is the one view it serves, and gc1/gc2 are set only on buttons marked both.
TEST_F(StartupTest, ButtonsCarryTheirViewsAndActions) {
  struct Expected {
    const char *title;
    int nth;
    const char *action;
    ViewState *gc;
    bool both;  // "gc1" left and "gc2" right
  };
  const std::vector<Expected> buttons = {
      {"Load", 0, "load_cb", left, false},      {"Exit", 0, "exit_cb", nullptr, true},
      {"Load", 1, "load_cb", right, false},     {"Unif RGB", 0, "quant_cb", nullptr, true},
      {"Unif YCbCr", 0, "quant_cb", nullptr, true}, {"Orv RGB", 0, "quant_cb", nullptr, true},
      {"Orv YCbCr", 0, "quant_cb", nullptr, true},  {"Error", 0, "error_cb", nullptr, true},
  };
  for (const Expected &e : buttons) {
    SCOPED_TRACE(std::string(e.title) + " " + std::to_string(e.nth));
    Ihandle *button = iupTestButton(e.title, e.nth);
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(IupGetAttribute(button, "ACTION"), e.action);
    EXPECT_EQ(IupGetAttribute(button, "gc"), reinterpret_cast<char *>(e.gc));
    EXPECT_EQ(IupGetAttribute(button, "gc1"), e.both ? reinterpret_cast<char *>(left) : nullptr);
    EXPECT_EQ(IupGetAttribute(button, "gc2"), e.both ? reinterpret_cast<char *>(right) : nullptr);
  }
  // There are only two Load buttons.
  EXPECT_EQ(iupTestButton("Load", 2), nullptr);
  for (int nth : {0, 1}) {
    Ihandle *canvas = iupTestCanvas(nth);
    // Each canvas repaints through repaint_cb and carries its own view as gc.
    EXPECT_STREQ(IupGetAttribute(canvas, "ACTION"), "repaint_cb");
    EXPECT_EQ(IupGetAttribute(canvas, "gc"), reinterpret_cast<char *>(nth == 0 ? left : right));
  }
}

// Start-up creates the log with size 0 before anything is logged.
TEST_F(StartupTest, LogIsCreatedEmpty) {
  struct stat info {};
  ASSERT_EQ(stat(path("logfile.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
}

class ExistingLogTest : public LumivexTest {
 protected:
  // Start-up is held back so the test can plant an old log first.
  bool startsAtOnce() const override { return false; }
};

TEST_F(ExistingLogTest, ExistingLogIsEmptiedAtStart) {
  // A log left by an earlier run, which start must empty.
  writeBytes(path("logfile.txt"), "\n/old/run.ppm\n Uniforme RGB\n");
  start();
  EXPECT_EQ(log(), "");
  const std::string picture = writePicture("a.ppm", {300, 250, 1});
  load(0, picture.c_str());
  iupTestPress("Exit");
  EXPECT_EQ(log(), "\n" + picture) << "the log holds only the current run";
}
