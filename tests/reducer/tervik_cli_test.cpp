// tervik run as a user runs it: arguments, standard output, exit status and
// the bytes of the file it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "image/ppm.h"
#include "reducer/reduce.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// TERVIK_PATH and SAMPLES_DIR are set by the build.
const std::string kTervik = TERVIK_PATH;
const std::string kSample = SAMPLES_DIR "/astronaut.ppm";
// The elapsed time line: digits, a point, then six decimals whose last three are zeros.
const std::regex kTimeLine("[0-9]+\\.[0-9]{3}000\n");

TEST(TervikCli, WrongArgumentCountPrintsOnlyTheUsageLine) {
  TempDir dir;
  const std::string out = dir.file("out.ppm");
  // Zero, one and three arguments each print only the usage line and exit with status 1.
  for (const auto &args : {std::vector<std::string>{}, {kSample}, {kSample, out, "extra"}}) {
    ProgramResult r = runProgram(kTervik, args);
    EXPECT_EQ(r.out, "Formato: TERVIK IMG IMG256\n");
    EXPECT_EQ(r.status, 1);
  }
  // No output file is created when the arguments are rejected.
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(TervikCli, ReducesThePhotoAndPrintsTheTime) {
  TempDir dir;
  const std::string out = dir.file("out.ppm");
  ProgramResult r = runProgram(kTervik, {kSample, out});
  EXPECT_EQ(r.status, 0);
  // The success message starts with an empty line, and the time line follows it.
  const std::string success = "\nO " + out + " foi gerado com sucesso.\n";
  ASSERT_EQ(r.out.substr(0, success.size()), success);
  EXPECT_TRUE(std::regex_match(r.out.substr(success.size()), kTimeLine)) << r.out;

  // The file holds exactly what the reduction makes of the image.
  testing::internal::CaptureStdout();
  Image *image = imageReadPpm(kSample.c_str());
  reduceImage(image);
  const std::string expected = dir.file("expected.ppm");
  imageWritePpm(image, expected.c_str());
  // Builds the expected file in-process with the same library calls; the captured reader output is
  // discarded.
  testing::internal::GetCapturedStdout();
  imageDestroy(image);
  EXPECT_EQ(readFile(out), readFile(expected));
}

TEST(TervikCli, SameRunTwiceGivesTheSameBytes) {
  TempDir dir;
  ASSERT_EQ(runProgram(kTervik, {kSample, dir.file("a.ppm")}).status, 0);
  ASSERT_EQ(runProgram(kTervik, {kSample, dir.file("b.ppm")}).status, 0);
  // Two runs on the same input must produce byte-identical files.
  EXPECT_EQ(readFile(dir.file("a.ppm")), readFile(dir.file("b.ppm")));
}

TEST(TervikCli, UnreadableInputPrintsOnlyTheReaderMessage) {
  TempDir dir;
  const std::string in = dir.file("absent.ppm"), out = dir.file("out.ppm");
  ProgramResult r = runProgram(kTervik, {in, out});
  // A missing input prints only the reader's message, and no output file is created.
  EXPECT_EQ(r.out, in + " nao pode ser aberto\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(TervikCli, OutputInMissingFolderReportsAndStillPrintsTheTime) {
  TempDir dir;
  const std::string out = dir.file("missing/out.ppm");
  ProgramResult r = runProgram(kTervik, {kSample, out});
  // Even when the output cannot be opened, the time line still follows the message and the status
  // is 1.
  const std::string failure = "\nN\xe3o foi possivel abrir o arquivo " + out + "\n";
  ASSERT_EQ(r.out.substr(0, failure.size()), failure);
  EXPECT_TRUE(std::regex_match(r.out.substr(failure.size()), kTimeLine)) << r.out;
  EXPECT_EQ(r.status, 1);
}

TEST(TervikCli, SamePathForInputAndOutputReplacesTheInput) {
  TempDir dir;
  const std::string path = dir.file("photo.ppm");
  writeFile(path, readFile(kSample));
  // Input and output share one path; the result is compared with a separate run written to
  // ref.ppm.
  ProgramResult r = runProgram(kTervik, {path, path});
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(runProgram(kTervik, {kSample, dir.file("ref.ppm")}).status, 0);
  EXPECT_EQ(readFile(path), readFile(dir.file("ref.ppm")));
}

TEST(TervikCli, TruncatedInputWritesNothing) {
  TempDir dir;
  const std::string in = dir.file("short.ppm"), out = dir.file("out.ppm");
  // The input is cut to its first 5000 bytes, so the reader reports it incomplete and nothing is
  // written.
  writeFile(in, readFile(kSample).substr(0, 5000));
  ProgramResult r = runProgram(kTervik, {in, out});
  EXPECT_EQ(r.out, in + " esta incompleto\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
