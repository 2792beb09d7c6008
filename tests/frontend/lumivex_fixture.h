// Lumivex's window started in this test process, in a fresh working folder,
// and driven through the toolkit's test driver: load files, press buttons,
// read the log and what the canvases show.
#ifndef TESTS_FRONTEND_LUMIVEX_FIXTURE_H
#define TESTS_FRONTEND_LUMIVEX_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "frontend/view_state.h"
#include "toolkit/test_driver.h"

// A test picture: every pixel distinct enough that a misplaced row, column
// or channel shows. (x, y) counts y from the bottom, as Image does.
struct Pattern {
  int width;
  int height;
  int seed;
  unsigned char red(int x, [[maybe_unused]] int y) const { return static_cast<unsigned char>(x * 7 + seed); }
  unsigned char green([[maybe_unused]] int x, int y) const { return static_cast<unsigned char>(y * 3 + seed * 5); }
  unsigned char blue(int x, int y) const { return static_cast<unsigned char>((x ^ y) + seed); }
};

// Writes the pattern as a raw P6 file, first file row = top picture row.
void writePattern(const std::string &path, const Pattern &pattern);
void writeBytes(const std::string &path, const std::string &bytes);
std::string readFile(const std::string &path);

class LumivexTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs Lumivex's start-up (createWindow) in the working folder.
  void start();
  // Start-up is run by SetUp unless a test sets this to false first.
  virtual bool startsAtOnce() const { return true; }

  // A path in the working folder.
  std::string path(const std::string &name) const { return folder + "/" + name; }
  std::string writePicture(const std::string &name, const Pattern &pattern);

  // Presses the nth Load button (0 left, 1 right) through load_cb itself and
  // answers its file dialog with path (null: cancel); load_cb's result.
  int load(int nth, const char *chosen);

  std::string log() const { return readFile(path("logfile.txt")); }

  // Expects the canvas to show the pattern exactly, at the pattern's size.
  void expectShows(Ihandle *canvas, const Pattern &pattern);
  static bool showsWhite(Ihandle *canvas);

  std::string folder;
  std::string startFolder;
  ViewState *left = nullptr;
  ViewState *right = nullptr;
};

#endif
