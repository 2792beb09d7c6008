// The quantize and measure commands: what the right view holds and shows
// after each quantizer button, the timing, the raster sizes, the message box
// and the log.
#include <cstdio>
#include <functional>
#include <string>

#include "frontend/callbacks.h"
#include "lumivex_fixture.h"
#include "quantize/count_colors.h"
#include "quantize/error_measures.h"
#include "quantize/frequency_order.h"
#include "quantize/histogram.h"
#include "quantize/nearest.h"
#include "quantize/uniform.h"
#include "tests/support/same_pixels.h"

namespace {

using CommandsTest = LumivexTest;

// Big enough that the canvases show it pixel for pixel.
const Pattern kSource{600, 300, 4};

// What each button must make of an image, from the engine's own steps.
Image *frequent(Image *source, void (*histogram)(Image *), Image *(*map)(const Image *, int32_t)) {
  // The histogram step leaves a colour table on the source. Freeing it after the map leaves the
  // source with none, the state the tests check on the left view after each button.
  histogram(source);
  quantSortColorTable(source, 1);
  Image *result = map(source, 256);
  imageFreeColorTable(source);
  return result;
}

// A quantizer button: the title to press, the text it must add to the log, and the engine call
// that gives its expected image.
struct Button {
  const char *title;
  const char *logEntry;
  std::function<Image *(Image *)> quantize;
};

// The four quantizer buttons, in the order their log entries are expected.
const Button kButtons[] = {
    {"Unif RGB", "\n Uniforme RGB\n", [](Image *s) { return quantUniformRgb(s); }},
    {"Unif YCbCr", "\n Uniforme YCrCb\n", [](Image *s) { return quantUniformYcc(s); }},
    {"Orv RGB", "\n Orvanta RGB\n",
     [](Image *s) { return frequent(s, quantHistogramRgb, quantFrequentRgb); }},
    {"Orv YCbCr", "\n Orvanta YCrCb\n",
     [](Image *s) { return frequent(s, quantHistogramYcc, quantFrequentYcc); }},
};

// Expects the canvas to show the image pixel for pixel, bottom row at the bottom.
void expectCanvasShows(Ihandle *canvas, const Image *image) {
  // Row 0 of the captured pixels is the top, so it is compared with image row height - 1. With a
  // 300-row image, row 0 holds y = 299 and row 299 holds y = 0; each pixel takes three bytes, red
  // first.
  const IupTestPixels shown = iupTestCanvasPixels(canvas);
  ASSERT_EQ(shown.width, imageWidth(image));
  ASSERT_EQ(shown.height, imageHeight(image));
  for (int row = 0; row < shown.height; row++) {
    const int y = shown.height - 1 - row;
    for (int x = 0; x < shown.width; x++) {
      const unsigned char *p = &shown.rgb[(size_t(row) * shown.width + x) * 3];
      ASSERT_TRUE(p[0] == imageRed(image, x, y) && p[1] == imageGreen(image, x, y) &&
                  p[2] == imageBlue(image, x, y))
          << "pixel " << x << "," << y;
    }
  }
}

// The text the Error box must show: the error and the time with two decimals each, then the colour
// count and a trailing blank.
std::string measureText(double error, double seconds, long colors) {
  char text[160];
  std::snprintf(text, sizeof text, "Error in YCrCb = %.2lf,  Time = %.2lf, Colors = %ld ", error,
                seconds, colors);
  return text;
}

TEST_F(CommandsTest, EachButtonShowsItsQuantizersResult) {
  const std::string file = writePicture("source.ppm", kSource);
  ASSERT_EQ(load(0, file.c_str()), IUP_DEFAULT);
  std::string expectedLog = "\n" + file;
  for (const Button &button : kButtons) {
    SCOPED_TRACE(button.title);
    // The expected image is computed from the left image before the press, so both start from the
    // same source; for the Orv buttons this also builds and frees a colour table on it.
    Image *expected = button.quantize(left->image);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(iupTestPress(button.title), 1);
    ASSERT_NE(right->image, nullptr);
    EXPECT_TRUE(samePixels(right->image, expected));
    // Neither view may keep a colour table after the command.
    EXPECT_EQ(imageColorTable(left->image), nullptr);
    EXPECT_EQ(imageColorTable(right->image), nullptr);
    EXPECT_GE(right->seconds, 0.0);
    expectCanvasShows(right->canvas, expected);
    // The left canvas must still show the unchanged source.
    expectCanvasShows(left->canvas, left->image);
    imageDestroy(expected);
    expectedLog += button.logEntry;
  }
  iupTestPress("Exit");
  // Two quantizations in a row leave an empty line between their entries.
  EXPECT_EQ(log(), expectedLog);
}

TEST_F(CommandsTest, TitlesAreTestedByTheirBeginning) {
  const std::string file = writePicture("source.ppm", kSource);
  load(0, file.c_str());
  Ihandle *button = iupTestButton("Unif RGB");
  ASSERT_NE(button, nullptr);
  // A title is matched by its beginning, case-sensitively. "Unif RGB and more" still counts as
  // Unif RGB and "Orv RGBA" as Orv RGB. The lowercase title, the shorter "Unif" and the empty
  // title match neither Unif nor Orv RGB, and all three give Orvanta YCrCb.
  const struct {
    const char *title;
    const char *logEntry;
  } cases[] = {{"Unif RGB and more", "\n Uniforme RGB\n"},
               {"Unif YCbCr!", "\n Uniforme YCrCb\n"},
               {"Orv RGBA", "\n Orvanta RGB\n"},
               {"unif rgb", "\n Orvanta YCrCb\n"},
               {"Unif", "\n Orvanta YCrCb\n"},
               {"", "\n Orvanta YCrCb\n"}};
  std::string expectedLog = "\n" + file;
  for (const auto &c : cases) {
    IupStoreAttribute(button, "TITLE", c.title);
    // Calls the callback directly with this one button, so only its changed TITLE decides the
    // quantizer.
    EXPECT_EQ(quant_cb(button), IUP_DEFAULT);
    expectedLog += c.logEntry;
  }
  IupStoreAttribute(button, "TITLE", "Unif RGB");
  iupTestPress("Exit");
  EXPECT_EQ(log(), expectedLog);
}

TEST_F(CommandsTest, NothingHappensWithoutTheImagesTheyNeed) {
  // With no image loaded, each button and Error leave the right view empty: no result, no time and
  // a white canvas.
  for (const Button &button : kButtons) iupTestPress(button.title);
  iupTestPress("Error");
  EXPECT_EQ(right->image, nullptr);
  EXPECT_EQ(right->seconds, 0.0);
  EXPECT_TRUE(showsWhite(right->canvas));

  // Error needs both views: here only the left one has an image, then only the right.
  load(0, writePicture("left.ppm", kSource).c_str());
  iupTestPress("Error");
  imageDestroy(left->image);
  left->image = nullptr;
  load(1, writePicture("right.ppm", kSource).c_str());
  iupTestPress("Error");
  EXPECT_TRUE(iupTestMessages().empty());
  iupTestPress("Exit");
  // Only the two loads reach the log; the presses that lacked an image add nothing.
  EXPECT_EQ(log(), "\n" + path("left.ppm") + "\n" + path("right.ppm"));
}

TEST_F(CommandsTest, QuantizationGivesBothCanvasesTheResultsSize) {
  load(0, writePicture("left.ppm", kSource).c_str());
  const Pattern other{560, 320, 8};
  load(1, writePicture("right.ppm", other).c_str());
  // The right canvas first takes the size of its own loaded image; after the quantization both
  // canvases take the result's 600x300.
  EXPECT_STREQ(IupGetAttribute(right->canvas, "RASTERSIZE"), "560x320");
  iupTestPress("Orv RGB");
  EXPECT_STREQ(IupGetAttribute(left->canvas, "RASTERSIZE"), "600x300");
  EXPECT_STREQ(IupGetAttribute(right->canvas, "RASTERSIZE"), "600x300");
  ASSERT_NE(right->image, nullptr);
  EXPECT_EQ(imageWidth(right->image), 600);
  expectCanvasShows(right->canvas, right->image);
}

TEST_F(CommandsTest, ErrorReportsInABoxAndInTheLog) {
  const std::string file = writePicture("source.ppm", kSource);
  load(0, file.c_str());
  iupTestPress("Unif RGB");
  // The error, colour count and time are read before Error is pressed, from the same two images
  // the box measures.
  const double error = quantErrorYcc(left->image, right->image);
  const long colors = quantCountColors(right->image);
  const double seconds = right->seconds;
  ASSERT_EQ(iupTestPress("Error"), 1);

  const std::string text = measureText(error, seconds, colors);
  const auto messages = iupTestMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].title, "Medida de Erro");
  EXPECT_EQ(messages[0].text, text);
  EXPECT_TRUE(messages[0].modal);
  // Uniform RGB of the pattern keeps more than one colour and at most 256.
  EXPECT_GT(colors, 1);
  EXPECT_LE(colors, 256);
  iupTestPress("Exit");
  // Four lines: empty, the path, the quantizer, the measurement without a
  // line end after its trailing blank.
  EXPECT_EQ(log(), "\n" + file + "\n Uniforme RGB\n" + text);
}

TEST_F(CommandsTest, MeasuringALoadedFileOfAnotherSizeShowsMinusOne) {
  load(0, writePicture("left.ppm", kSource).c_str());
  const Pattern other{560, 300, 2};
  load(1, writePicture("right.ppm", other).c_str());
  iupTestPress("Error");
  ASSERT_EQ(iupTestMessages().size(), 1u);
  // With 600x300 and 560x300 images the error reads -1, and the time is that of a loaded image, 0.
  EXPECT_EQ(iupTestMessages()[0].text,
            measureText(-1.0, 0.0, quantCountColors(right->image)));
  // The first 31 characters are checked literally, so the format is held even if measureText
  // changes.
  EXPECT_EQ(iupTestMessages()[0].text.substr(0, 31), "Error in YCrCb = -1.00,  Time =");
  iupTestPress("Exit");
  // A measurement right after a load continues the path's line.
  EXPECT_EQ(log(), "\n" + path("left.ppm") + "\n" + path("right.ppm") +
                       iupTestMessages()[0].text);
}

TEST_F(CommandsTest, SecondQuantizationReplacesTheFirst) {
  load(0, writePicture("source.ppm", kSource).c_str());
  iupTestPress("Orv YCbCr");
  ASSERT_NE(right->image, nullptr);
  // Computed from the same left image, so the second press's result can be checked against it.
  Image *expected = quantUniformRgb(left->image);
  iupTestPress("Unif RGB");
  EXPECT_TRUE(samePixels(right->image, expected));
  expectCanvasShows(right->canvas, expected);
  imageDestroy(expected);
  // A second frequency-based command builds the table anew.
  iupTestPress("Orv YCbCr");
  // The second Orv press leaves no table on the left image, so frequent builds its own from the
  // start for the comparison.
  EXPECT_EQ(imageColorTable(left->image), nullptr);
  Image *again = frequent(left->image, quantHistogramYcc, quantFrequentYcc);
  EXPECT_TRUE(samePixels(right->image, again));
  imageDestroy(again);
}

TEST_F(CommandsTest, QuantizingAnEmptyImageGivesAnEmptyResult) {
  // A PPM header for a 0x0 image, with no pixel data.
  writeBytes(path("empty.ppm"), "P6\n0 0\n255\n");
  load(0, path("empty.ppm").c_str());
  for (const Button &button : kButtons) {
    iupTestPress(button.title);
    // Every quantizer still returns an image, 0 pixels wide, and the canvas shrinks to 0x0.
    ASSERT_NE(right->image, nullptr) << button.title;
    EXPECT_EQ(imageWidth(right->image), 0);
    EXPECT_STREQ(IupGetAttribute(right->canvas, "RASTERSIZE"), "0x0");
  }
  iupTestPress("Error");
  ASSERT_EQ(iupTestMessages().size(), 1u);
  // Two empty images give an error of 0.00 and a colour count of 0; the last 11 characters are
  // "Colors = 0 ".
  EXPECT_EQ(iupTestMessages()[0].text.substr(0, 22), "Error in YCrCb = 0.00,");
  EXPECT_EQ(iupTestMessages()[0].text.substr(iupTestMessages()[0].text.size() - 11),
            "Colors = 0 ");
}

}  // namespace
