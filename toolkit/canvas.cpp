// Canvases: a drawing area whose paint events call the canvas's action, with
// a white surface of the canvas's size that all drawing goes into.
#include <cstdio>

#include "toolkit/element.h"

// The natural size of a canvas without "RASTERSIZE".
static constexpr int kDefaultCanvasWidth = 320;
static constexpr int kDefaultCanvasHeight = 240;

cairo_surface_t *toolkitCanvasSurface(Ihandle *canvas) {
  GtkWidget *widget = canvas->widget;
  if (!gtk_widget_get_realized(widget)) return nullptr;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  if (canvas->backing != nullptr && cairo_image_surface_get_width(canvas->backing) == width &&
      cairo_image_surface_get_height(canvas->backing) == height) {
    return canvas->backing;
  }
  if (canvas->backing != nullptr) cairo_surface_destroy(canvas->backing);
  canvas->backing = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  canvas->showOnly = false;
  toolkitCanvasClear(canvas);
  return canvas->backing;
}

void toolkitCanvasClear(Ihandle *canvas) {
  if (canvas->backing == nullptr) return;
  cairo_t *cr = cairo_create(canvas->backing);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// A paint that calls the action starts from white, so a view whose action
// draws nothing shows nothing, whatever was drawn there before.
static gboolean canvasDraw(GtkWidget *, cairo_t *cr, gpointer data) {
  Ihandle *canvas = static_cast<Ihandle *>(data);
  cairo_surface_t *surface = toolkitCanvasSurface(canvas);
  if (surface == nullptr) return FALSE;
  const Icallback action = toolkitAction(canvas);
  if (action != nullptr && !canvas->showOnly) {
    toolkitCanvasClear(canvas);
    canvas->painting = true;
    // Registered as an Icallback, the function really is a canvas action.
    reinterpret_cast<IcanvasAction>(reinterpret_cast<void (*)()>(action))(canvas, 0.0, 0.0);
    canvas->painting = false;
  }
  canvas->showOnly = false;
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

void toolkitCanvasApplyRasterSize(Ihandle *canvas, const char *value) {
  int width = kDefaultCanvasWidth;
  int height = kDefaultCanvasHeight;
  int readWidth = 0;
  int readHeight = 0;
  if (value != nullptr && std::sscanf(value, "%dx%d", &readWidth, &readHeight) == 2) {
    width = readWidth < 0 ? 0 : readWidth;
    height = readHeight < 0 ? 0 : readHeight;
  }
  gtk_widget_set_size_request(canvas->widget, width, height);
}

Ihandle *IupCanvas(const char *action) {
  GtkWidget *area = gtk_drawing_area_new();
  gtk_widget_set_hexpand(area, TRUE);
  gtk_widget_set_vexpand(area, TRUE);
  Ihandle *canvas = toolkitNewElement(ElementKind::Canvas, area);
  g_signal_connect(area, "draw", G_CALLBACK(canvasDraw), canvas);
  toolkitCanvasApplyRasterSize(canvas, nullptr);
  IupStoreAttribute(canvas, "ACTION", action);
  return canvas;
}

void IupUpdate(Ihandle *element) {
  if (element == nullptr || element->widget == nullptr) return;
  element->showOnly = false;
  gtk_widget_queue_draw(element->widget);
}
