// The toolkit's element record, shared by the toolkit's own files and its
// test driver. Not for programs: they see only the handles of iup.h.
//
// Every element holds a reference on its GTK widget (a file dialog has none
// until it runs) and is listed in creation order until IupClose frees it.
#ifndef TOOLKIT_ELEMENT_H
#define TOOLKIT_ELEMENT_H

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include "toolkit/iup.h"

enum class ElementKind { Dialog, Hbox, Vbox, Button, Canvas, FileDlg };

// A value set with IupSetAttribute is the caller's pointer; one stored with
// IupStoreAttribute lives in text and pointer points into it.
struct Attribute {
  std::string text;
  const char *pointer = nullptr;
};

struct Ihandle {
  ElementKind kind;
  GtkWidget *widget = nullptr;
  std::map<std::string, Attribute> attributes;
  std::vector<Ihandle *> children;
  // Canvas only: what it shows, kept between paint events so that drawing
  // from outside a paint event has a target.
  cairo_surface_t *backing = nullptr;
  bool painting = false;
  // Set when drawing from outside a paint event asked for the paint that
  // shows it, cleared by IupUpdate and by a new size: such a paint only shows
  // the surface, every other one calls the action.
  bool showOnly = false;
};

// Every element alive, in creation order.
std::vector<Ihandle *> &toolkitElements();

// The function registered under the element's "ACTION", or null.
Icallback toolkitAction(Ihandle *element);

// Called after an action returned IUP_CLOSE, or a window was closed: ends
// the main loop when it should end.
void toolkitActionResult(Ihandle *element, int result);
void toolkitWindowHidden();

// The dialog element whose window holds widget, or null.
Ihandle *toolkitDialogOf(GtkWidget *widget);

// The first shown dialog's window: the parent of modal dialogs, or null.
GtkWindow *toolkitShownWindow();

// A modal message box over the shown window, with that title, text and
// buttons; the caller runs and destroys it.
GtkWidget *toolkitNewMessageBox(const char *title, const char *text, GtkButtonsType buttons);

// The object data key that marks a GtkMessageDialog as IupAlarm's.
inline constexpr const char kToolkitAlarmKey[] = "toolkit-alarm";

// Lays the dialog's window out at the natural size of its contents and waits
// until GTK has given every child its new size.
void toolkitRelayout(Ihandle *dialog);

// The canvas element's surface at its current size, created white on first
// use or after a resize; null when the canvas is not shown.
cairo_surface_t *toolkitCanvasSurface(Ihandle *canvas);
void toolkitCanvasClear(Ihandle *canvas);

// A new element of the kind around widget (null for a file dialog), on
// which it takes a reference; listed until IupClose.
Ihandle *toolkitNewElement(ElementKind kind, GtkWidget *widget);

// Sets a canvas's natural size from its "RASTERSIZE" (null: the default).
void toolkitCanvasApplyRasterSize(Ihandle *canvas, const char *value);

// True while toolkitRelayout waits for GTK: button presses are dropped then,
// so that no action starts inside another one's layout.
bool toolkitLayoutBusy();

// What IupClose releases besides the elements.
void toolkitFreeCdCanvases();
void toolkitClearFunctions();

#endif
