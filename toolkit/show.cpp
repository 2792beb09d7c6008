// Showing a dialog and laying it out again at the natural size of its
// contents, waiting until GTK has allocated the new sizes.
#include "toolkit/element.h"

// How long a new layout may wait for the X server's answer to the resize; a
// window manager that refuses the size would otherwise stall the program.
static constexpr guint kLayoutWaitMs = 1000;

static int layoutDepth = 0;

bool toolkitLayoutBusy() { return layoutDepth > 0; }

int IupShowXY(Ihandle *dialog, int x, int y) {
  if (dialog == nullptr || dialog->kind != ElementKind::Dialog) return IUP_ERROR;
  GtkWindow *window = GTK_WINDOW(dialog->widget);
  int currentX = 0;
  int currentY = 0;
  gtk_window_get_position(window, &currentX, &currentY);
  // -2 is the screen's left or top edge; other negative values keep the
  // window where it is.
  const int left = x == -2 ? 0 : (x < 0 ? currentX : x);
  const int top = y == -2 ? 0 : (y < 0 ? currentY : y);
  gtk_window_move(window, left, top);
  // Showing a toplevel realizes it and all its children at once: after this
  // every canvas has the window that drawing needs.
  gtk_widget_show_all(dialog->widget);
  return IUP_NOERROR;
}

static gboolean layoutTimedOut(gpointer data) {
  *static_cast<bool *>(data) = true;
  return G_SOURCE_REMOVE;
}

void toolkitRelayout(Ihandle *dialog) {
  GtkWidget *widget = dialog->widget;
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(widget, nullptr, &natural);
  gtk_window_resize(GTK_WINDOW(widget), natural.width, natural.height);
  if (!gtk_widget_get_mapped(widget)) return;

  ++layoutDepth;
  // Same size: GTK allocates the children right here. A new size: GTK first
  // waits for the X server to confirm it.
  gtk_container_check_resize(GTK_CONTAINER(widget));
  bool timedOut = false;
  const guint timer = g_timeout_add(kLayoutWaitMs, layoutTimedOut, &timedOut);
  while (!timedOut && (gtk_widget_get_allocated_width(widget) != natural.width ||
                       gtk_widget_get_allocated_height(widget) != natural.height)) {
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!timedOut) g_source_remove(timer);
  --layoutDepth;
}
