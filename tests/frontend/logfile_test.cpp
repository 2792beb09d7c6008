// The log while Lumivex runs: every entry is in the file as soon as it is
// made; and a log file that cannot be opened: Lumivex says so and runs
// without a log.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "frontend/logfile.h"
#include "lumivex_fixture.h"

enum class Obstacle { FolderInTheWay, ReadOnlyFolder };

static const char *obstacleName(Obstacle obstacle) {
  return obstacle == Obstacle::FolderInTheWay ? "FolderInTheWay" : "ReadOnlyFolder";
}
void PrintTo(Obstacle obstacle, std::ostream *out) { *out << obstacleName(obstacle); }

class UnopenableLogTest : public LumivexTest, public ::testing::WithParamInterface<Obstacle> {
 protected:
  bool startsAtOnce() const override { return false; }
};

TEST_P(UnopenableLogTest, RunsWithoutALog) {
  const std::string picture = path("picture.ppm");
  writePattern(picture, {300, 250, 6});
  std::string output;
  if (GetParam() == Obstacle::FolderInTheWay) {
    ASSERT_EQ(mkdir(path("logfile.txt").c_str(), 0755), 0);
    testing::internal::CaptureStdout();
    start();
  } else {
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    iupTestSettle();  // nothing of GTK's own left to write meanwhile
    // Root writes into any folder: open the log as an ordinary user would.
    const bool root = geteuid() == 0;
    testing::internal::CaptureStdout();
    if (root) {
      ASSERT_EQ(seteuid(65534), 0);
    }
    start();
    if (root) {
      ASSERT_EQ(seteuid(0), 0);
    }
  }
  std::fflush(stdout);
  output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(output, "logfile.txt nao pode ser aberto\n");
  EXPECT_EQ(logFile, nullptr);

  EXPECT_EQ(load(0, picture.c_str()), IUP_DEFAULT);
  EXPECT_STREQ(IupGetAttribute(left->canvas, "RASTERSIZE"), "300x250");
  expectShows(left->canvas, {300, 250, 6});
  EXPECT_TRUE(iupTestRunMainLoop([] { iupTestPress("Exit"); }));
  EXPECT_EQ(left->image, nullptr);
  struct stat info {};
  if (GetParam() == Obstacle::ReadOnlyFolder) {
    EXPECT_NE(stat(path("logfile.txt").c_str(), &info), 0) << "no log was made";
  } else {
    ASSERT_EQ(stat(path("logfile.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
  }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, UnopenableLogTest,
                         ::testing::Values(Obstacle::FolderInTheWay, Obstacle::ReadOnlyFolder),
                         [](const auto &info) { return obstacleName(info.param); });

using LogTest = LumivexTest;

// Someone following the log sees each entry at once, and a run that is
// killed keeps them all: none waits for the close.
TEST_F(LogTest, EveryEntryIsInTheFileAsSoonAsItIsMade) {
  const std::string file = writePicture("source.ppm", {600, 300, 2});
  std::string expected = "\n" + file;
  EXPECT_EQ(load(0, file.c_str()), IUP_DEFAULT);
  EXPECT_EQ(log(), expected);
  const struct {
    const char *button;
    const char *entry;
  } quantizers[] = {{"Unif RGB", "\n Uniforme RGB\n"},
                    {"Unif YCbCr", "\n Uniforme YCrCb\n"},
                    {"Orv RGB", "\n Orvanta RGB\n"},
                    {"Orv YCbCr", "\n Orvanta YCrCb\n"}};
  for (const auto &q : quantizers) {
    ASSERT_EQ(iupTestPress(q.button), 1);
    expected += q.entry;
    EXPECT_EQ(log(), expected) << "after " << q.button;
  }
  ASSERT_EQ(iupTestPress("Error"), 1);
  ASSERT_EQ(iupTestMessages().size(), 1u);
  expected += iupTestMessages()[0].text;
  EXPECT_EQ(log(), expected);
  ASSERT_NE(logFile, nullptr) << "still open: no close put the entries out";
  iupTestPress("Exit");
  EXPECT_EQ(log(), expected) << "the close adds nothing";
}
