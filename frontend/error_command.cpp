// The Error button: the YCbCr error of the right image against the left one,
// the time of the last quantization into the right view and the right
// image's number of colours, in a message box and in the log.
#include <cstdio>

#include "frontend/callbacks.h"
#include "frontend/logfile.h"
#include "frontend/view_state.h"
#include "quantize/count_colors.h"
#include "quantize/error_measures.h"

#define MEASURE_FORMAT "Error in YCrCb = %.2lf,  Time = %.2lf, Colors = %ld "

int error_cb(Ihandle *button) {
  ViewState *left = reinterpret_cast<ViewState *>(IupGetAttribute(button, "gc1"));
  ViewState *right = reinterpret_cast<ViewState *>(IupGetAttribute(button, "gc2"));
  if (left == nullptr || right == nullptr || left->image == nullptr || right->image == nullptr)
    return IUP_DEFAULT;

  const double error = quantErrorYcc(left->image, right->image);
  const long colors = quantCountColors(right->image);

  char text[160];
  std::snprintf(text, sizeof text, MEASURE_FORMAT, error, right->seconds, colors);
  logWrite(MEASURE_FORMAT, error, right->seconds, colors);
  IupMessage("Medida de Erro", text);
  return IUP_DEFAULT;
}
