// Lumivex loading hostile files through its file dialog, into either view:
// the program keeps running, the view is left without an image and its
// canvas cleared, the other view keeps its picture, nothing is logged, and
// the reader's message is all that is printed.
#include <gtest/gtest.h>

#include <string>

#include "frontend/callbacks.h"
#include "hostile_files.h"
#include "lumivex_fixture.h"

namespace {

// As large as the window's button rows, so each canvas shows it unscaled.
const Pattern kLeftPicture{600, 300, 4};
const Pattern kRightPicture{560, 300, 8};

class LumivexHostile : public LumivexTest, public ::testing::WithParamInterface<UnreadableFile> {
 protected:
  // Loads `file` into the nth view and expects it refused, with the
  // reader's message on standard output.
  void expectRefused(int nth, const std::string &file) {
    ::testing::internal::CaptureStdout();
    const int result = load(nth, file.c_str());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(iupTestFileDialogs().back().chosen) << "the driver could not choose " << file;
    EXPECT_EQ(printed, refusalMessage(GetParam().refusal, file));
  }
};

TEST_P(LumivexHostile, RefusedInEitherViewAndTheProgramGoesOn) {
  const std::string leftFile = writePicture("left.ppm", kLeftPicture);
  const std::string rightFile = writePicture("right.ppm", kRightPicture);
  const std::string bad = path("hostile.ppm");
  writeBytes(bad, GetParam().bytes);
  ASSERT_EQ(load(0, leftFile.c_str()), IUP_DEFAULT);
  ASSERT_EQ(load(1, rightFile.c_str()), IUP_DEFAULT);

  SCOPED_TRACE("left view");
  expectRefused(0, bad);
  EXPECT_EQ(left->image, nullptr);
  EXPECT_TRUE(showsWhite(left->canvas));
  EXPECT_STREQ(IupGetAttribute(left->canvas, "RASTERSIZE"), "600x300") << "no new layout";
  expectShows(right->canvas, kRightPicture);

  SCOPED_TRACE("right view");
  expectRefused(1, bad);
  EXPECT_EQ(right->image, nullptr);
  EXPECT_TRUE(showsWhite(right->canvas));
  IupUpdate(left->canvas);  // later paints draw nothing either
  IupUpdate(right->canvas);
  iupTestSettle();
  EXPECT_TRUE(showsWhite(left->canvas));
  EXPECT_TRUE(showsWhite(right->canvas));

  SCOPED_TRACE("after the refusals");
  EXPECT_EQ(load(0, leftFile.c_str()), IUP_DEFAULT);
  expectShows(left->canvas, kLeftPicture);
  iupTestPress("Exit");
  EXPECT_EQ(log(), "\n" + leftFile + "\n" + rightFile + "\n" + leftFile);
}

INSTANTIATE_TEST_SUITE_P(Files, LumivexHostile, ::testing::ValuesIn(unreadableFiles()),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
