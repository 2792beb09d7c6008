// The four quantizer buttons: the button's title picks the quantizer, the
// left image is quantized into the right view, and the time it took is kept
// for the next measurement.
#include <cstring>

#include "frontend/callbacks.h"
#include "frontend/elapsed.h"
#include "frontend/logfile.h"
#include "frontend/raster_size.h"
#include "frontend/view_state.h"
#include "quantize/frequency_order.h"
#include "quantize/histogram.h"
#include "quantize/nearest.h"
#include "quantize/uniform.h"

static const int kPaletteSize = 256;

// The titles are tested by their beginning, in this order; every other title
// is the frequency-based YCbCr quantizer.
static Image *quantizeByTitle(const char *title, Image *source) {
  if (std::strncmp(title, "Unif RGB", 8) == 0) {
    logWrite("\n Uniforme RGB\n");
    return quantUniformRgb(source);
  }
  if (std::strncmp(title, "Unif YCbCr", 10) == 0) {
    logWrite("\n Uniforme YCrCb\n");
    return quantUniformYcc(source);
  }
  Image *result;
  if (std::strncmp(title, "Orv RGB", 7) == 0) {
    logWrite("\n Orvanta RGB\n");
    quantHistogramRgb(source);
    quantSortColorTable(source, 1);
    result = quantFrequentRgb(source, kPaletteSize);
  } else {
    logWrite("\n Orvanta YCrCb\n");
    quantHistogramYcc(source);
    quantSortColorTable(source, 1);
    result = quantFrequentYcc(source, kPaletteSize);
  }
  imageFreeColorTable(source);
  return result;
}

int quant_cb(Ihandle *button) {
  ViewState *left = reinterpret_cast<ViewState *>(IupGetAttribute(button, "gc1"));
  ViewState *right = reinterpret_cast<ViewState *>(IupGetAttribute(button, "gc2"));
  const char *title = IupGetAttribute(button, "TITLE");
  if (left == nullptr || right == nullptr || left->image == nullptr) return IUP_DEFAULT;

  const int64_t t0 = elapsedSinceStart();
  Image *result = quantizeByTitle(title ? title : "", left->image);
  const int64_t t1 = elapsedSinceStart();

  imageDestroy(right->image);
  right->image = result;
  right->seconds = static_cast<double>(t1 - t0) / 1000.0;
  if (result == nullptr) {
    // Out of memory: the view is left empty, and its canvas shows that.
    IupUpdate(right->canvas);
    return IUP_DEFAULT;
  }

  setRasterSizeOf(left->canvas, result);
  setRasterSizeOf(right->canvas, result);
  IupSetAttribute(right->dialog, "SIZE", nullptr);
  repaint_cb(right->canvas, 0.0, 0.0);
  return IUP_DEFAULT;
}
