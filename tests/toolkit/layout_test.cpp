// Showing, natural sizes and laying the window out again.
#include "toolkit_fixture.h"

class LayoutTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    canvas = IupCanvas(nullptr);
    dialog = IupDialog(IupVbox(canvas, NULL));
  }
  Ihandle *canvas = nullptr;
  Ihandle *dialog = nullptr;
};

TEST_F(LayoutTest, ShowAtMinusTwoOpensAtTheTopLeftCorner) {
  // -2, -2 asks for the top-left corner; the driver reports the window's position and whether the
  // program placed it.
  ASSERT_EQ(IupShowXY(dialog, -2, -2), IUP_NOERROR);
  iupTestSettle();
  int x = -1;
  int y = -1;
  bool placed = false;
  ASSERT_TRUE(iupTestWindowPlacement(dialog, &x, &y, &placed));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(placed) << "the position must be the program's, not left to a window manager";
}

TEST_F(LayoutTest, ShowRefusesWhatIsNotADialog) {
  // Only dialogs can be shown; a canvas gets IUP_ERROR.
  EXPECT_EQ(IupShowXY(canvas, -2, -2), IUP_ERROR);
}

TEST_F(LayoutTest, CdCanvasNeedsTheShownWindow) {
  // Before showing, the canvas widget is not realized, so creation fails.
  EXPECT_EQ(cdCreateCanvas(CD_IUP, canvas), nullptr);
  IupShowXY(dialog, -2, -2);
  EXPECT_NE(cdCreateCanvas(CD_IUP, canvas), nullptr) << "showing creates the native windows";
  // A dialog is not a canvas element and a null context is not CD_IUP, so both give null.
  EXPECT_EQ(cdCreateCanvas(CD_IUP, dialog), nullptr);
  EXPECT_EQ(cdCreateCanvas(nullptr, canvas), nullptr);
}

TEST_F(LayoutTest, RasterSizeWithSizeNullLaysOutAtOnceGrowingAndShrinking) {
  IupShowXY(dialog, -2, -2);
  iupTestSettle();
  cdCanvas *cd = cdCreateCanvas(CD_IUP, canvas);
  ASSERT_NE(cd, nullptr);
  const struct {
    const char *rasterSize;
    int width;
    int height;
  } cases[] = {{"700x450", 700, 450}, {"90x40", 90, 40}, {"333x2", 333, 2}, {"1x1", 1, 1}};
  for (const auto &c : cases) {
    IupStoreAttribute(canvas, "RASTERSIZE", c.rasterSize);
    // SIZE null runs toolkitRelayout, which waits until GTK has given the new size, so cdActivate
    // reads it with no settling in between.
    IupSetAttribute(dialog, "SIZE", nullptr);
    // At once: no event dispatched between the layout and the size read.
    cdActivate(cd);
    int width = 0;
    int height = 0;
    cdGetCanvasSize(&width, &height, nullptr, nullptr);
    EXPECT_EQ(width, c.width) << c.rasterSize;
    EXPECT_EQ(height, c.height) << c.rasterSize;
    // The stored text reads back as given.
    EXPECT_STREQ(IupGetAttribute(canvas, "RASTERSIZE"), c.rasterSize);
  }
}

TEST_F(LayoutTest, CanvasesWithoutRasterSizeHaveTheSameDefaultSize) {
  Ihandle *other = IupCanvas(nullptr);
  // The same default size is expected for a canvas sharing an hbox and for a lone canvas in a
  // vbox.
  Ihandle *pair = IupDialog(IupHbox(IupCanvas(nullptr), other, NULL));
  IupShowXY(pair, -2, -2);
  IupShowXY(dialog, -2, -2);
  iupTestSettle();
  const IupTestPixels lone = iupTestCanvasPixels(canvas);
  const IupTestPixels second = iupTestCanvasPixels(other);
  EXPECT_GT(lone.width, 0);
  EXPECT_GT(lone.height, 0);
  EXPECT_EQ(second.width, lone.width);
  EXPECT_EQ(second.height, lone.height);
}

TEST_F(LayoutTest, BoxesShareTheirRoomAndButtonsKeepTheirSize) {
  // A canvas under a wider row of buttons is as wide as the row; the two
  // columns of an hbox are as high as the higher one.
  Ihandle *narrow = IupCanvas(nullptr);
  Ihandle *tall = IupCanvas(nullptr);
  IupStoreAttribute(narrow, "RASTERSIZE", "10x10");
  IupStoreAttribute(tall, "RASTERSIZE", "10x300");
  Ihandle *row = IupHbox(IupButton("A rather long title", nullptr), IupButton("And more", nullptr),
                         NULL);
  Ihandle *window = IupDialog(IupHbox(IupVbox(narrow, row, NULL), IupVbox(tall, NULL), NULL));
  IupShowXY(window, -2, -2);
  iupTestSettle();
  const IupTestPixels narrowShown = iupTestCanvasPixels(narrow);
  const IupTestPixels tallShown = iupTestCanvasPixels(tall);
  // Canvases expand horizontally, so the narrow canvas takes the width of the button row under it.
  EXPECT_GT(narrowShown.width, 10);
  EXPECT_EQ(tallShown.width, 10);
  EXPECT_EQ(tallShown.height, 300);
  EXPECT_GT(narrowShown.height, 10);
  // The left column gets the tall canvas's height, but the buttons keep their natural height, so
  // the narrow canvas ends between 10 and 300.
  EXPECT_LT(narrowShown.height, 300) << "the row of buttons keeps its own height";
}
