// The callbacks of the Lumivex window, registered by these very names.
// Each returns IUP_DEFAULT except exit_cb (IUP_CLOSE) and load_cb (0 when
// nothing was loaded).
#ifndef FRONTEND_CALLBACKS_H
#define FRONTEND_CALLBACKS_H

#include "toolkit/iup.h"

// Draws the view of the canvas's "gc" stretched to the canvas; an empty view
// draws nothing. The positions are ignored.
int repaint_cb(Ihandle *canvas, double x, double y);

// Lets the user pick a PPM file and loads it into the button's "gc" view.
int load_cb(Ihandle *button);

// Frees both views' images ("gc1", "gc2"), closes the log, ends the loop.
int exit_cb(Ihandle *button);

// The quantizer buttons and the Error button.
int quant_cb(Ihandle *button);
int error_cb(Ihandle *button);

#endif
