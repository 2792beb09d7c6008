/*
 * Paints a view's image onto its canvas. It finds the ViewState through the canvas's "gc" pointer,
 * skips views without a usable image, and stretches the three planes over the canvas's current
 * size through the view's CD canvas.
 */
#include "frontend/callbacks.h"
#include "frontend/view_state.h"

int repaint_cb(Ihandle *canvas, double, double) {
  ViewState *view = reinterpret_cast<ViewState *>(IupGetAttribute(canvas, "gc"));
  if (view == nullptr || view->image == nullptr) return IUP_DEFAULT;
  Image *image = view->image;
  if (imageWidth(image) <= 0 || imageHeight(image) <= 0) return IUP_DEFAULT;

  cdActivate(view->cd);
  int width = 0;
  int height = 0;
  cdGetCanvasSize(&width, &height, nullptr, nullptr);
  // Both keep row 0 at the bottom, so the planes go as they are.
  cdPutImageRectRGB(imageWidth(image), imageHeight(image), imageRedPlane(image),
                    imageGreenPlane(image), imageBluePlane(image), 0, 0, width, height, 0, 0, 0,
                    0);
  return IUP_DEFAULT;
}
