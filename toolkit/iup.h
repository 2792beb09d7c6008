// A small IUP-style toolkit over GTK 3: a window of boxes, buttons and
// canvases, a file-open dialog, a message box, a question box, a main loop
// and a registry of callbacks found by name. Elements are owned by the
// toolkit and live until IupClose; the program never destroys them.
//
// Limits: one GUI thread; only the attributes listed at IupSetAttribute have
// an effect, every other name is merely kept and read back. The toolkit never
// copies a value given to IupSetAttribute and never frees it.
#ifndef TOOLKIT_IUP_H
#define TOOLKIT_IUP_H

struct Ihandle;

// Every callback is registered as an Icallback; a canvas's action is really
// an IcanvasAction and is called as such.
typedef int (*Icallback)(Ihandle *);
typedef int (*IcanvasAction)(Ihandle *canvas, double posx, double posy);

#define IUP_DEFAULT (-2)  // a callback's ordinary result
#define IUP_CLOSE (-3)    // a callback's result that ends the main loop

#define IUP_NOERROR 0
#define IUP_ERROR 1

// Initialises GTK on the display of the environment; the arguments are left
// alone (GTK sees none of its options among them). Without a display GTK
// prints its message and the program ends with status 1, as any GTK program
// does.
int IupOpen(int *argc, char ***argv);

// Destroys every element and window; the toolkit can be opened again.
void IupClose(void);

// Dispatches events until an action returns IUP_CLOSE or no window is shown
// any more. Returns at once when no window is shown. Returns IUP_NOERROR.
int IupMainLoop(void);

// Elements. Boxes take a list of children closed by NULL and lay them out
// left to right (IupHbox) or top to bottom (IupVbox); a canvas takes all the
// room its box gives it, buttons keep their natural size.
Ihandle *IupDialog(Ihandle *child);
Ihandle *IupHbox(Ihandle *child, ...);
Ihandle *IupVbox(Ihandle *child, ...);
Ihandle *IupButton(const char *title, const char *action);
Ihandle *IupCanvas(const char *action);
Ihandle *IupFileDlg(void);

// Shows a dialog. x, y are screen coordinates; -2 means the left edge for x
// and the top edge for y. Showing creates the native windows of all the
// dialog's elements. Returns IUP_NOERROR, or IUP_ERROR for a non-dialog.
int IupShowXY(Ihandle *dialog, int x, int y);

// Runs a file dialog modally (the position is ignored). Afterwards its
// "VALUE" is the chosen path, or null when the user cancelled. Returns
// IUP_NOERROR, or IUP_ERROR for an element that is not a file dialog.
int IupPopup(Ihandle *element, int x, int y);

// A modal message box with an OK button; returns when the user closed it.
void IupMessage(const char *title, const char *text);

// A modal question box with the title, the message and one button for each
// given label, left to right; button1 is the default (Return). Returns the
// number (1 to 3) of the button pressed, or 0 when the box was closed
// without one (Escape, the window's frame) or button1 is null. A null
// button2 or button3 is left out; the others keep their numbers.
int IupAlarm(const char *title, const char *message, const char *button1, const char *button2,
             const char *button3);

// Asks for a paint event of a canvas, which calls its action again.
void IupUpdate(Ihandle *element);

// Registers func under name (null unregisters: write Icallback{nullptr}, a
// bare nullptr fits both forms); returns the function the name had before,
// or null. Actions are looked up at every event.
Icallback IupSetFunction(const char *name, Icallback func);
inline Icallback IupSetFunction(const char *name, IcanvasAction action) {
  // Through void (*)(), the one pointer type every function pointer may be
  // cast to and back without a warning.
  return IupSetFunction(name, reinterpret_cast<Icallback>(reinterpret_cast<void (*)()>(action)));
}

// IupSetAttribute keeps the pointer itself, IupStoreAttribute a copy of the
// text; a null value clears the attribute. IupGetAttribute gives what was
// set, or null. Names with an effect:
//   dialog:   "TITLE" (window title), "SIZE" null (lay the window out again
//             at once at the natural size of its contents, growing or
//             shrinking it)
//   button:   "TITLE" (its label; set at creation), "ACTION"
//   canvas:   "RASTERSIZE" "WxH" (its natural size; null: the default size),
//             "ACTION"
//   file dlg: "DIALOGTYPE" ("OPEN", the only kind), "TITLE", "FILTER"
//             (patterns separated by ';'), "FILTERINFO" (the text shown for
//             the filter), "VALUE" (the result of IupPopup)
void IupSetAttribute(Ihandle *element, const char *name, const char *value);
void IupStoreAttribute(Ihandle *element, const char *name, const char *value);
char *IupGetAttribute(Ihandle *element, const char *name);

#endif
