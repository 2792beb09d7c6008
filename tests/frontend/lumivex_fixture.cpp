/*
 * Helpers behind LumivexTest: writing raw bytes and P6 pictures, and a fixture that gives each
 * test a fresh temporary working folder, opens the toolkit and its test driver, and runs Lumivex's
 * start-up. SetUp must run before start, which finds the two ViewState objects through the Exit
 * button's gc1 and gc2 attributes. load, expectShows and showsWhite all depend on start having
 * run. TearDown empties the views, closes the log and the toolkit, goes back to the first folder
 * and removes the temporary one.
 */
#include "lumivex_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "frontend/callbacks.h"
#include "frontend/logfile.h"
#include "frontend/window.h"

void writeBytes(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void writePattern(const std::string &path, const Pattern &pattern) {
  std::string bytes = "P6\n" + std::to_string(pattern.width) + " " +
                      std::to_string(pattern.height) + "\n255\n";
  // Rows go from y = height - 1 down to 0, so the file's first row is the pattern's top row; at
  // height 300 the first row written is y = 299.
  for (int y = pattern.height - 1; y >= 0; --y) {
    for (int x = 0; x < pattern.width; ++x) {
      bytes += static_cast<char>(pattern.red(x, y));
      bytes += static_cast<char>(pattern.green(x, y));
      bytes += static_cast<char>(pattern.blue(x, y));
    }
  }
  writeBytes(path, bytes);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void LumivexTest::SetUp() {
  // mkdtemp replaces the XXXXXX in place, so the name has to be a writable array, not a string
  // literal.
  char pattern[] = "/tmp/lumivex-test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder = pattern;
  // getcwd with a null buffer allocates the string, so it is freed at once after copying.
  char *here = getcwd(nullptr, 0);
  startFolder = here;
  std::free(here);
  // The program opens logfile.txt in the working folder, so after this chdir log() finds it under
  // folder.
  ASSERT_EQ(chdir(folder.c_str()), 0);
  IupOpen(nullptr, nullptr);
  iupTestStart();
  if (startsAtOnce()) start();
}

void LumivexTest::start() {
  ASSERT_EQ(createWindow(), 1);
  iupTestSettle();
  Ihandle *exitButton = iupTestButton("Exit");
  ASSERT_NE(exitButton, nullptr);
  // The views' raw pointers are stored on the Exit button as attributes and read back here.
  left = reinterpret_cast<ViewState *>(IupGetAttribute(exitButton, "gc1"));
  right = reinterpret_cast<ViewState *>(IupGetAttribute(exitButton, "gc2"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
}

void LumivexTest::TearDown() {
  // The views are static: leave them empty for a next test in this process,
  // as a new run of the program would find them.
  for (ViewState *view : {left, right}) {
    if (view == nullptr) continue;
    imageDestroy(view->image);
    *view = ViewState{};
  }
  logClose();
  IupClose();
  if (!startFolder.empty()) {
    EXPECT_EQ(chdir(startFolder.c_str()), 0);
  }
  // chmod comes first so that folders a test made read-only (0555) can still be emptied by rm.
  std::system(("chmod -R u+rwx '" + folder + "' && rm -rf '" + folder + "'").c_str());
}

std::string LumivexTest::writePicture(const std::string &name, const Pattern &pattern) {
  const std::string file = path(name);
  writePattern(file, pattern);
  return file;
}

int LumivexTest::load(int nth, const char *chosen) {
  Ihandle *button = iupTestButton("Load", nth);
  EXPECT_NE(button, nullptr);
  // Returns -1, which no callback result matches, when the nth Load button is missing.
  if (button == nullptr) return -1;
  iupTestAnswerFileDialog(chosen);
  // load_cb is called directly rather than through a press so its return value reaches the test;
  // the settle then lets the repaint happen before any check.
  const int result = load_cb(button);
  iupTestSettle();
  return result;
}

void LumivexTest::expectShows(Ihandle *canvas, const Pattern &pattern) {
  const IupTestPixels shown = iupTestCanvasPixels(canvas);
  ASSERT_EQ(shown.width, pattern.width);
  ASSERT_EQ(shown.height, pattern.height);
  for (int row = 0; row < shown.height; ++row) {
    const int y = pattern.height - 1 - row;  // the bottom row is shown at the bottom
    for (int x = 0; x < shown.width; ++x) {
      const unsigned char *p = &shown.rgb[(size_t(row) * shown.width + x) * 3];
      ASSERT_TRUE(p[0] == pattern.red(x, y) && p[1] == pattern.green(x, y) &&
                  p[2] == pattern.blue(x, y))
          << "pixel " << x << "," << y << " shows " << int(p[0]) << " " << int(p[1]) << " "
          << int(p[2]);
    }
  }
}

bool LumivexTest::showsWhite(Ihandle *canvas) {
  const IupTestPixels shown = iupTestCanvasPixels(canvas);
  // An empty pixel buffer counts as not white, so a canvas that shows nothing at all cannot pass.
  if (shown.rgb.empty()) return false;
  for (unsigned char byte : shown.rgb) {
    if (byte != 255) return false;
  }
  return true;
}
