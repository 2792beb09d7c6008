// The two ends of a run: Exit, and the window closed through its frame.
#include "frontend/logfile.h"
#include "lumivex_fixture.h"

using ExitTest = LumivexTest;

static const Pattern kLeft{600, 300, 4};
static const Pattern kRight{600, 300, 8};

TEST_F(ExitTest, ExitFreesBothImagesClosesTheLogAndEndsTheLoop) {
  const std::string a = writePicture("a.ppm", kLeft);
  const std::string b = writePicture("b.ppm", kRight);
  load(0, a.c_str());
  load(1, b.c_str());
  const bool ended = iupTestRunMainLoop([] { iupTestPress("Exit"); });
  EXPECT_TRUE(ended) << "the main loop went on after Exit";
  EXPECT_EQ(iupTestDialog(), nullptr) << "the window is hidden";
  EXPECT_EQ(left->image, nullptr);
  EXPECT_EQ(right->image, nullptr);
  EXPECT_EQ(logFile, nullptr);
  EXPECT_EQ(log(), "\n" + a + "\n" + b);
}

TEST_F(ExitTest, ExitWithEmptyViewsWritesNothing) {
  EXPECT_TRUE(iupTestRunMainLoop([] { iupTestPress("Exit"); }));
  EXPECT_EQ(logFile, nullptr);
  EXPECT_EQ(log(), "");
}

TEST_F(ExitTest, ClosingThroughTheFrameEndsTheLoopWithoutExit) {
  const std::string a = writePicture("a.ppm", kLeft);
  load(0, a.c_str());
  const bool ended = iupTestRunMainLoop([this] { iupTestCloseThroughFrame(left->dialog); });
  EXPECT_TRUE(ended);
  EXPECT_EQ(iupTestDialog(), nullptr);
  // exit_cb did not run: the image is still held and the log still open;
  // the program's end closes the stream.
  EXPECT_NE(left->image, nullptr);
  ASSERT_NE(logFile, nullptr);
  logClose();
  EXPECT_EQ(log(), "\n" + a);
}
