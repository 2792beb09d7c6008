// Builds the window and binds the two views to it. The order of the steps
// matters: the CD canvases need the native windows that showing creates,
// and the log is open before any callback can run.
#include "frontend/window.h"

#include <initializer_list>

#include "frontend/callbacks.h"
#include "frontend/logfile.h"
#include "frontend/view_state.h"

// Static storage starts zeroed, so each view has a null image and 0.0 seconds until something
// fills it.
static ViewState leftView;
static ViewState rightView;

// The pointer itself is stored as the attribute's value; callbacks cast the attribute back to a
// ViewState.
static void setView(Ihandle *element, const char *name, ViewState *view) {
  IupSetAttribute(element, name, reinterpret_cast<const char *>(view));
}

int createWindow() {
  // Buttons and canvases name their callbacks by string; the names get bound to functions only by
  // the IupSetFunction calls further down.
  Ihandle *leftLoad = IupButton("Load", "load_cb");
  Ihandle *exitButton = IupButton("Exit", "exit_cb");
  Ihandle *rightLoad = IupButton("Load", "load_cb");
  Ihandle *unifRgb = IupButton("Unif RGB", "quant_cb");
  Ihandle *unifYcc = IupButton("Unif YCbCr", "quant_cb");
  Ihandle *orvRgb = IupButton("Orv RGB", "quant_cb");
  Ihandle *orvYcc = IupButton("Orv YCbCr", "quant_cb");
  Ihandle *error = IupButton("Error", "error_cb");

  Ihandle *leftCanvas = IupCanvas("repaint_cb");
  Ihandle *rightCanvas = IupCanvas("repaint_cb");

  Ihandle *dialog = IupDialog(IupHbox(
      IupVbox(leftCanvas, IupHbox(leftLoad, exitButton, NULL), NULL),
      IupVbox(rightCanvas, IupHbox(rightLoad, unifRgb, unifYcc, orvRgb, orvYcc, error, NULL), NULL),
      NULL));

  // Canvases and load buttons need only their own view, under "gc"; the buttons that use both
  // views get "gc1" and "gc2".
  setView(leftCanvas, "gc", &leftView);
  setView(rightCanvas, "gc", &rightView);
  setView(leftLoad, "gc", &leftView);
  setView(rightLoad, "gc", &rightView);
  for (Ihandle *button : {unifRgb, unifYcc, orvRgb, orvYcc, error, exitButton}) {
    setView(button, "gc1", &leftView);
    setView(button, "gc2", &rightView);
  }

  IupShowXY(dialog, -2, -2);

  leftView.cd = cdCreateCanvas(CD_IUP, leftCanvas);
  rightView.cd = cdCreateCanvas(CD_IUP, rightCanvas);

  leftView.canvas = leftCanvas;
  rightView.canvas = rightCanvas;
  leftView.dialog = dialog;
  rightView.dialog = dialog;

  // Both views are still empty here, so these first paints return without drawing.
  repaint_cb(leftCanvas, 0.0, 0.0);
  repaint_cb(rightCanvas, 0.0, 0.0);

  IupSetFunction("repaint_cb", repaint_cb);
  IupSetFunction("load_cb", load_cb);
  IupSetFunction("exit_cb", exit_cb);
  IupSetFunction("quant_cb", quant_cb);
  IupSetFunction("error_cb", error_cb);

  logOpen();
  // Always 1, so main always enters the event loop.
  return 1;
}
