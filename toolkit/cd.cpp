// The CD layer: CD canvases on toolkit canvases and the one drawing call,
// nearest-neighbour scaling written out so that a canvas at the image's
// size shows the image's bytes exactly.
#include <cstdint>
#include <vector>

#include "toolkit/cd.h"
#include "toolkit/element.h"

// The one context is known by its address: cdCreateCanvas compares against it.
struct cdContext {
  int unused;
};

// A CD canvas on a canvas element; width and height are copied from the widget at each cdActivate,
// not kept up to date in between.
struct cdCanvas {
  Ihandle *element;
  int width;
  int height;
};

static cdContext iupContext{0};
// The canvas that cdGetCanvasSize and cdPutImageRectRGB work on, set by cdActivate and reset when
// all canvases are freed.
static cdCanvas *currentCanvas = nullptr;

static std::vector<cdCanvas *> &allCanvases() {
  // Every CD canvas created, owned here until toolkitFreeCdCanvases deletes them.
  static std::vector<cdCanvas *> canvases;
  return canvases;
}

cdContext *cdContextIup(void) { return &iupContext; }

cdCanvas *cdCreateCanvas(cdContext *context, void *data) {
  Ihandle *element = static_cast<Ihandle *>(data);
  // Only a realized canvas element under the one context is accepted; creating twice gives two
  // records on the same element.
  if (context != &iupContext || element == nullptr || element->kind != ElementKind::Canvas ||
      !gtk_widget_get_realized(element->widget)) {
    return nullptr;
  }
  cdCanvas *canvas = new cdCanvas{element, 0, 0};
  allCanvases().push_back(canvas);
  return canvas;
}

void toolkitFreeCdCanvases() {
  for (cdCanvas *canvas : allCanvases()) delete canvas;
  allCanvases().clear();
  // Cleared so that no freed canvas stays current.
  currentCanvas = nullptr;
}

int cdActivate(cdCanvas *canvas) {
  if (canvas == nullptr) return CD_ERROR;
  currentCanvas = canvas;
  canvas->width = gtk_widget_get_allocated_width(canvas->element->widget);
  canvas->height = gtk_widget_get_allocated_height(canvas->element->widget);
  return CD_OK;
}

void cdGetCanvasSize(int *width, int *height, double *widthMm, double *heightMm) {
  const int w = currentCanvas ? currentCanvas->width : 0;
  const int h = currentCanvas ? currentCanvas->height : 0;
  double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
  if (dpi <= 0.0) dpi = 96.0;  // GTK's own assumption when none is set
  if (width) *width = w;
  if (height) *height = h;
  // At 96 dpi a 64-pixel width gives 64 * 25.4 / 96 = 16.93 mm.
  if (widthMm) *widthMm = w * 25.4 / dpi;
  if (heightMm) *heightMm = h * 25.4 / dpi;
}

static int clampTo(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

// The source index for destination index d of n, sampling the middle of the
// destination pixel: the identity when the two lengths are equal.
static int nearest(int d, int n, int sourceLength) {
  // With d = 1, n = 2 and sourceLength = 3 this gives 3 * 3 / 4 = 2; with n equal to sourceLength
  // it gives (2d + 1) / 2 = d, done in 64 bits.
  return static_cast<int>((int64_t{2} * d + 1) * sourceLength / (int64_t{2} * n));
}

void cdPutImageRectRGB(int iw, int ih, const unsigned char *r, const unsigned char *g,
                       const unsigned char *b, int x, int y, int w, int h, int xmin,
                       int xmax, int ymin, int ymax) {
  if (currentCanvas == nullptr || iw <= 0 || ih <= 0 || w <= 0 || h <= 0 || !r || !g || !b) {
    return;
  }
  Ihandle *element = currentCanvas->element;
  cairo_surface_t *surface = toolkitCanvasSurface(element);
  if (surface == nullptr) return;
  // All four zero mean the whole image, so the region becomes 0..iw-1 by 0..ih-1.
  if (xmin == 0 && xmax == 0 && ymin == 0 && ymax == 0) {
    xmax = iw - 1;
    ymax = ih - 1;
  }
  xmin = clampTo(xmin, 0, iw - 1);
  xmax = clampTo(xmax, 0, iw - 1);
  ymin = clampTo(ymin, 0, ih - 1);
  ymax = clampTo(ymax, 0, ih - 1);
  // The region is clamped into the image first; one still inverted after clamping draws nothing.
  if (xmax < xmin || ymax < ymin) return;
  const int regionWidth = xmax - xmin + 1;
  const int regionHeight = ymax - ymin + 1;

  const int surfaceWidth = cairo_image_surface_get_width(surface);
  const int surfaceHeight = cairo_image_surface_get_height(surface);
  const int firstColumn = x < 0 ? 0 : x;
  // The rectangle is clipped to the surface, but sampling below still measures from the unclipped
  // x and y, so a clipped image keeps its placement.
  const int endColumn = x + w < surfaceWidth ? x + w : surfaceWidth;
  const int firstRow = y < 0 ? 0 : y;
  const int endRow = y + h < surfaceHeight ? y + h : surfaceHeight;
  if (firstColumn >= endColumn || firstRow >= endRow) return;

  // Source columns are worked out once per destination column and reused on every row.
  std::vector<int> sourceColumn(endColumn - firstColumn);
  for (int cx = firstColumn; cx < endColumn; ++cx) {
    sourceColumn[cx - firstColumn] = xmin + nearest(cx - x, w, regionWidth);
  }
  // Flushing before writing straight into the data, and marking it dirty after, let cairo see the
  // direct pixel writes.
  cairo_surface_flush(surface);
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int cy = firstRow; cy < endRow; ++cy) {
    // The sampled row times iw gives that row's start in the planes.
    const int64_t sourceRow = int64_t{ymin + nearest(cy - y, h, regionHeight)} * iw;
    // Canvas rows count from the bottom, surface rows from the top.
    uint32_t *out = reinterpret_cast<uint32_t *>(data + int64_t{surfaceHeight - 1 - cy} * stride);
    for (int cx = firstColumn; cx < endColumn; ++cx) {
      const int64_t i = sourceRow + sourceColumn[cx - firstColumn];
      // RGB24 holds each pixel as a native 32-bit word with red in bits 16-23, green in 8-15 and
      // blue in 0-7; the top byte is unused.
      out[cx] = uint32_t{r[i]} << 16 | uint32_t{g[i]} << 8 | uint32_t{b[i]};
    }
  }
  cairo_surface_mark_dirty(surface);
  // Inside a paint event that paint shows the surface; outside one, showOnly makes the queued
  // paint show it without calling the action, which would clear it first.
  if (!element->painting) {
    element->showOnly = true;
    gtk_widget_queue_draw(element->widget);
  }
}
