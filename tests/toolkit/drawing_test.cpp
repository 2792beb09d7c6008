// Putting RGB images into canvases, read back from the screen.
#include <vector>

#include "toolkit_fixture.h"

namespace {

// Three colour planes of one image, row-major with row 0 at the bottom, as cdPutImageRectRGB reads
// them.
struct Planes {
  int width;
  int height;
  std::vector<unsigned char> r, g, b;
  // Every pixel different, so a misplaced one shows.
  Planes(int w, int h) : width(w), height(h), r(w * h), g(w * h), b(w * h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // At (2, 1) this gives r = 7, g = 7, b = 25; the casts wrap values above 255 modulo 256.
        r[y * w + x] = static_cast<unsigned char>(x * 3 + 1);
        g[y * w + x] = static_cast<unsigned char>(y * 5 + 2);
        b[y * w + x] = static_cast<unsigned char>(x * 7 + y * 11);
      }
    }
  }
  // The pixel (x, y), y counted from the bottom, as shown bytes.
  std::vector<unsigned char> at(int x, int y) const {
    // Same index as the constructor, so at(x, y) is the triple handed to the drawing call for that
    // pixel.
    const int i = y * width + x;
    return {r[i], g[i], b[i]};
  }
};

std::vector<unsigned char> shownAt(const IupTestPixels &shown, int column, int rowFromTop) {
  // Captured pixels are top-down rows of three bytes; in a 37-wide capture, column 2 of row 1
  // starts at byte (1 * 37 + 2) * 3 = 117.
  const auto *p = &shown.rgb[(size_t(rowFromTop) * shown.width + column) * 3];
  return {p[0], p[1], p[2]};
}

bool allWhite(const IupTestPixels &shown) {
  for (unsigned char byte : shown.rgb) {
    if (byte != 255) return false;
  }
  // An empty capture does not count as white, so a canvas that was never shown fails the check.
  return !shown.rgb.empty();
}

// State shared with paintAction: the test sets the image and CD canvas, and the action counts its
// calls and records its coordinates.
const Planes *paintPlanes = nullptr;
cdCanvas *paintCd = nullptr;
int paints = 0;
double paintX = -1.0;
double paintY = -1.0;

int paintAction(Ihandle *canvas, double x, double y) {
  ++paints;
  paintX = x;
  paintY = y;
  (void)canvas;
  if (paintPlanes != nullptr && paintCd != nullptr) {
    // Activating again refreshes the CD canvas's size from the widget, so the image fills the
    // canvas at its current allocation, also after a resize.
    cdActivate(paintCd);
    int w = 0;
    int h = 0;
    cdGetCanvasSize(&w, &h, nullptr, nullptr);
    // Inside the action the element's painting flag is set, so this draw queues no further paint.
    cdPutImageRectRGB(paintPlanes->width, paintPlanes->height, paintPlanes->r.data(),
                      paintPlanes->g.data(), paintPlanes->b.data(), 0, 0, w, h, 0, 0, 0, 0);
  }
  return IUP_DEFAULT;
}

}  // namespace

class DrawingTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    paintPlanes = nullptr;
    paintCd = nullptr;
    paints = 0;
    // The action is looked up by this name; tests that never register a function get a canvas with
    // no action.
    canvas = IupCanvas("paint_cb");
    dialog = IupDialog(IupVbox(canvas, NULL));
  }
  // Shows the canvas at w x h and makes its CD canvas current.
  cdCanvas *showAt(const char *rasterSize) {
    // The stored RASTERSIZE becomes the widget's size request before the dialog is shown.
    IupStoreAttribute(canvas, "RASTERSIZE", rasterSize);
    IupShowXY(dialog, -2, -2);
    iupTestSettle();
    // A CD canvas can only be made once the widget is realized, hence after showing and settling.
    cdCanvas *cd = cdCreateCanvas(CD_IUP, canvas);
    cdActivate(cd);
    return cd;
  }
  Ihandle *canvas = nullptr;
  Ihandle *dialog = nullptr;
};

TEST_F(DrawingTest, ImageAtTheCanvasSizeShowsItsPixelsWithRowZeroAtTheBottom) {
  const Planes image(37, 23);
  showAt("37x23");
  cdPutImageRectRGB(image.width, image.height, image.r.data(), image.g.data(), image.b.data(), 0,
                    0, 37, 23, 0, 0, 0, 0);
  iupTestSettle();  // drawn outside a paint event: shown without one being asked for
  const IupTestPixels shown = iupTestCanvasPixels(canvas);
  ASSERT_EQ(shown.width, 37);
  ASSERT_EQ(shown.height, 23);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      // Image row y, counted from the bottom, is capture row 22 - y; image row 0 is capture row
      // 22.
      ASSERT_EQ(shownAt(shown, x, 22 - y), image.at(x, y)) << "pixel " << x << "," << y;
    }
  }
}

TEST_F(DrawingTest, StretchingSamplesTheNearestPixel) {
  // 2 x 2 stretched to 50 x 30 (each quarter one colour) and 3 x 1 squeezed
  // into 2 x 4 (the middle of each output column falls into columns 0, 2).
  const Planes quarters(2, 2);
  showAt("50x30");
  cdPutImageRectRGB(2, 2, quarters.r.data(), quarters.g.data(), quarters.b.data(), 0, 0, 50, 30,
                    0, 0, 0, 0);
  iupTestSettle();
  IupTestPixels shown = iupTestCanvasPixels(canvas);
  ASSERT_EQ(shown.width, 50);
  for (int row = 0; row < 30; ++row) {
    for (int column = 0; column < 50; ++column) {
      // Two source columns over 50: column 24 samples (49 * 2) / 100 = 0 and column 25 samples (51
      // * 2) / 100 = 1; top capture rows are high canvas rows, hence image row 1.
      const int x = column < 25 ? 0 : 1;
      const int y = row < 15 ? 1 : 0;  // the top half shows row 1
      ASSERT_EQ(shownAt(shown, column, row), quarters.at(x, y)) << column << "," << row;
    }
  }

  const Planes strip(3, 1);
  // Drawn at the bottom-left 2 x 4: column 0 samples (1 * 3) / 4 = 0 and column 1 samples (3 * 3)
  // / 4 = 2; canvas rows 0..3 are capture rows 29..26.
  cdPutImageRectRGB(3, 1, strip.r.data(), strip.g.data(), strip.b.data(), 0, 0, 2, 4, 0, 0, 0, 0);
  iupTestSettle();
  shown = iupTestCanvasPixels(canvas);
  for (int row = 26; row < 30; ++row) {
    EXPECT_EQ(shownAt(shown, 0, row), strip.at(0, 0));
    EXPECT_EQ(shownAt(shown, 1, row), strip.at(2, 0));
  }
  EXPECT_EQ(shownAt(shown, 0, 25), quarters.at(0, 0)) << "only the rectangle is drawn";
}

TEST_F(DrawingTest, RegionAndRectanglePlaceAPartOfTheImage) {
  const Planes image(8, 6);
  showAt("20x20");
  // Columns 2..4 and rows 1..2 of the image, at (5, 3) from the bottom-left.
  cdPutImageRectRGB(8, 6, image.r.data(), image.g.data(), image.b.data(), 5, 3, 3, 2, 2, 4, 1, 2);
  iupTestSettle();
  const IupTestPixels shown = iupTestCanvasPixels(canvas);
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 3; ++dx) {
      // Canvas row 3 + dy of a 20-high canvas is capture row 19 - (3 + dy); the 3 x 2 region is
      // drawn at its own size, so no scaling happens.
      EXPECT_EQ(shownAt(shown, 5 + dx, 19 - (3 + dy)), image.at(2 + dx, 1 + dy));
    }
  }
  // Columns 4 and 8 lie just outside the rectangle's columns 5..7 on its bottom row, capture row
  // 16, and stay white.
  EXPECT_EQ(shownAt(shown, 4, 16), (std::vector<unsigned char>{255, 255, 255}));
  EXPECT_EQ(shownAt(shown, 8, 16), (std::vector<unsigned char>{255, 255, 255}));
}

TEST_F(DrawingTest, RectanglesBeyondTheCanvasAreClipped) {
  const Planes image(4, 4);
  showAt("6x6");
  // x = -2 and y = 4 push the rectangle past the left and top edges; sampling starts from the
  // unclipped origin, so the visible part keeps its image columns.
  cdPutImageRectRGB(4, 4, image.r.data(), image.g.data(), image.b.data(), -2, 4, 4, 4, 0, 0, 0, 0);
  iupTestSettle();
  const IupTestPixels shown = iupTestCanvasPixels(canvas);
  // Canvas columns 0, 1 show image columns 2, 3; canvas rows 4, 5 image rows 0, 1.
  EXPECT_EQ(shownAt(shown, 0, 1), image.at(2, 0));
  EXPECT_EQ(shownAt(shown, 1, 0), image.at(3, 1));
  // Column 2 is at x + w = 2, past the rectangle's right end.
  EXPECT_EQ(shownAt(shown, 2, 0), (std::vector<unsigned char>{255, 255, 255}));
}

TEST_F(DrawingTest, NothingIsDrawnForDegenerateCalls) {
  const Planes image(4, 4);
  showAt("10x10");
  // A zero image width, a zero rectangle width and a null plane each return before the surface is
  // touched, so the canvas keeps its initial white.
  cdPutImageRectRGB(0, 4, image.r.data(), image.g.data(), image.b.data(), 0, 0, 10, 10, 0, 0, 0, 0);
  cdPutImageRectRGB(4, 4, image.r.data(), image.g.data(), image.b.data(), 0, 0, 0, 10, 0, 0, 0, 0);
  cdPutImageRectRGB(4, 4, nullptr, image.g.data(), image.b.data(), 0, 0, 10, 10, 0, 0, 0, 0);
  iupTestSettle();
  EXPECT_TRUE(allWhite(iupTestCanvasPixels(canvas)));
}

TEST_F(DrawingTest, PaintEventsCallTheActionAndStartFromWhite) {
  IupSetFunction("paint_cb", paintAction);
  const Planes image(16, 12);
  paintPlanes = &image;
  // paintCd is assigned only after showAt returns, so the paints while showing only count; the
  // image first appears at the IupUpdate paint below.
  paintCd = showAt("16x12");
  EXPECT_GT(paints, 0) << "showing paints";
  IupUpdate(canvas);
  iupTestSettle();
  EXPECT_EQ(paintX, 0.0);
  EXPECT_EQ(paintY, 0.0);
  IupTestPixels shown = iupTestCanvasPixels(canvas);
  // Image pixel (0, 0) lands bottom-left, capture row 11 of a 12-high canvas.
  EXPECT_EQ(shownAt(shown, 0, 11), image.at(0, 0));

  // The action stops drawing: the next paint shows an empty canvas.
  paintPlanes = nullptr;
  const int before = paints;
  IupUpdate(canvas);
  iupTestSettle();
  EXPECT_GT(paints, before);
  // Each paint that calls the action clears to white first, so the earlier image is gone.
  EXPECT_TRUE(allWhite(iupTestCanvasPixels(canvas)));
}

TEST_F(DrawingTest, DrawingOutsideAPaintSurvivesTheExposeItCauses) {
  // A canvas without an action keeps what was drawn into it.
  const Planes image(5, 5);
  showAt("5x5");
  cdPutImageRectRGB(5, 5, image.r.data(), image.g.data(), image.b.data(), 0, 0, 5, 5, 0, 0, 0, 0);
  iupTestSettle();
  // IupUpdate clears showOnly, but with no action the paint only shows the surface, so the pixels
  // survive.
  IupUpdate(canvas);
  iupTestSettle();
  // Capture row 0 is the canvas's top row, image row 4.
  EXPECT_EQ(shownAt(iupTestCanvasPixels(canvas), 4, 0), image.at(4, 4));
}

TEST_F(DrawingTest, ANewLayoutPaintsAtTheNewSize) {
  IupSetFunction("paint_cb", paintAction);
  const Planes image(2, 2);
  paintPlanes = &image;
  paintCd = showAt("10x10");
  IupStoreAttribute(canvas, "RASTERSIZE", "40x20");
  // SIZE null lays the dialog out again; the new allocation makes a new white surface, and the
  // paint that follows calls the action at 40 x 20.
  IupSetAttribute(dialog, "SIZE", nullptr);
  iupTestSettle();
  const IupTestPixels shown = iupTestCanvasPixels(canvas);
  ASSERT_EQ(shown.width, 40);
  ASSERT_EQ(shown.height, 20);
  // Capture row 19 is the bottom row, image row 0; column 39 samples (79 * 2) / 80 = 1.
  EXPECT_EQ(shownAt(shown, 39, 19), image.at(1, 0));
  EXPECT_EQ(shownAt(shown, 0, 0), image.at(0, 1));
}

TEST_F(DrawingTest, CanvasSizeFollowsTheWindowAtActivate) {
  cdCanvas *cd = showAt("64x48");
  int width = 0;
  int height = 0;
  double widthMm = 0.0;
  double heightMm = 0.0;
  cdGetCanvasSize(&width, &height, &widthMm, &heightMm);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  // Millimetres are pixels times 25.4 over the screen resolution, so a 64 x 48 canvas is wider
  // than high in both units.
  EXPECT_GT(widthMm, heightMm);
  // A null canvas is refused before the current canvas changes.
  EXPECT_EQ(cdActivate(nullptr), CD_ERROR);
  EXPECT_EQ(cdActivate(cd), CD_OK);
}
