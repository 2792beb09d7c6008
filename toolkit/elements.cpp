// Element creation: dialogs, boxes, buttons and file dialogs (canvases live
// in canvas.cpp), and the list that IupClose frees.
#include <cstdarg>

#include "toolkit/element.h"

std::vector<Ihandle *> &toolkitElements() {
  static std::vector<Ihandle *> elements;
  return elements;
}

Ihandle *toolkitNewElement(ElementKind kind, GtkWidget *widget) {
  Ihandle *element = new Ihandle{};
  element->kind = kind;
  element->widget = widget;
  if (widget != nullptr) g_object_ref_sink(widget);
  toolkitElements().push_back(element);
  return element;
}

Ihandle *toolkitDialogOf(GtkWidget *widget) {
  if (widget == nullptr) return nullptr;
  GtkWidget *top = gtk_widget_get_toplevel(widget);
  for (Ihandle *element : toolkitElements()) {
    if (element->kind == ElementKind::Dialog && element->widget == top) return element;
  }
  return nullptr;
}

GtkWindow *toolkitShownWindow() {
  for (Ihandle *element : toolkitElements()) {
    if (element->kind == ElementKind::Dialog && gtk_widget_get_visible(element->widget)) {
      return GTK_WINDOW(element->widget);
    }
  }
  return nullptr;
}

// Closing through the frame only hides the window: the program still owns
// what its elements point to, and the main loop decides whether to end.
static gboolean dialogDeleted(GtkWidget *widget, GdkEvent *, gpointer) {
  gtk_widget_hide(widget);
  toolkitWindowHidden();
  return TRUE;
}

Ihandle *IupDialog(Ihandle *child) {
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // A window without a title shows an empty one, not the program's name.
  gtk_window_set_title(GTK_WINDOW(window), "");
  g_signal_connect(window, "delete-event", G_CALLBACK(dialogDeleted), nullptr);
  Ihandle *dialog = toolkitNewElement(ElementKind::Dialog, window);
  if (child != nullptr && child->widget != nullptr) {
    gtk_container_add(GTK_CONTAINER(window), child->widget);
    dialog->children.push_back(child);
  }
  return dialog;
}

// Children keep their natural size along the box; canvases ask GTK to expand
// and GTK passes that on to the boxes that hold them.
static Ihandle *newBox(ElementKind kind, GtkOrientation orientation, Ihandle *first,
                       va_list rest) {
  Ihandle *box = toolkitNewElement(kind, gtk_box_new(orientation, 0));
  for (Ihandle *child = first; child != nullptr; child = va_arg(rest, Ihandle *)) {
    if (child->widget == nullptr) continue;
    gtk_box_pack_start(GTK_BOX(box->widget), child->widget, FALSE, TRUE, 0);
    box->children.push_back(child);
  }
  return box;
}

Ihandle *IupHbox(Ihandle *child, ...) {
  va_list rest;
  va_start(rest, child);
  Ihandle *box = newBox(ElementKind::Hbox, GTK_ORIENTATION_HORIZONTAL, child, rest);
  va_end(rest);
  return box;
}

Ihandle *IupVbox(Ihandle *child, ...) {
  va_list rest;
  va_start(rest, child);
  Ihandle *box = newBox(ElementKind::Vbox, GTK_ORIENTATION_VERTICAL, child, rest);
  va_end(rest);
  return box;
}

static void buttonClicked(GtkButton *, gpointer data) {
  if (toolkitLayoutBusy()) return;
  Ihandle *button = static_cast<Ihandle *>(data);
  const Icallback action = toolkitAction(button);
  if (action == nullptr) return;
  toolkitActionResult(button, action(button));
}

Ihandle *IupButton(const char *title, const char *action) {
  Ihandle *button = toolkitNewElement(ElementKind::Button, gtk_button_new());
  g_signal_connect(button->widget, "clicked", G_CALLBACK(buttonClicked), button);
  IupStoreAttribute(button, "TITLE", title);
  IupStoreAttribute(button, "ACTION", action);
  return button;
}

// The GTK dialog exists only while IupPopup runs it.
Ihandle *IupFileDlg(void) { return toolkitNewElement(ElementKind::FileDlg, nullptr); }
