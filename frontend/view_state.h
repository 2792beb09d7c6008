// One view of the Lumivex window: a canvas and the image it shows. The two
// records live in static storage for the whole run (window.cpp); callbacks
// find them through the pointer attributes "gc", "gc1" and "gc2".
//
// A view owns its image: whoever gives it a new one frees the old one.
// The window, canvas and CD canvas belong to the toolkit.
#ifndef FRONTEND_VIEW_STATE_H
#define FRONTEND_VIEW_STATE_H

#include "image/image.h"
#include "toolkit/cd.h"
#include "toolkit/iup.h"

struct ViewState {
  Ihandle *dialog;  // the window; both views hold the same one
  Ihandle *canvas;
  cdCanvas *cd;     // all drawing of the view goes through it
  Image *image;     // null: the view is empty
  double seconds;   // of the last quantization into this view; 0.0 until then
};

#endif
