/*
 * Frees both views' images and clears each pointer so no later repaint reads freed planes, then
 * closes the log and tells the toolkit to close.
 */
#include <initializer_list>

#include "frontend/callbacks.h"
#include "frontend/logfile.h"
#include "frontend/view_state.h"

int exit_cb(Ihandle *button) {
  ViewState *left = reinterpret_cast<ViewState *>(IupGetAttribute(button, "gc1"));
  ViewState *right = reinterpret_cast<ViewState *>(IupGetAttribute(button, "gc2"));
  for (ViewState *view : {left, right}) {
    if (view == nullptr) continue;
    imageDestroy(view->image);
    view->image = nullptr;
  }
  logClose();
  return IUP_CLOSE;
}
