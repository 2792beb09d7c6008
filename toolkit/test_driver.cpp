// The test driver. It watches every window GTK maps, through an emission
// hook on "map", to find the file choosers, message boxes and question boxes
// that modal loops run, and answers them with the widgets' own buttons.
#include "toolkit/test_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <deque>
#include <thread>

#include "toolkit/element.h"

// How long a file chooser may take to select the path it was given.
static constexpr int kChooseWaitMs = 5000;
// Interval of the chooser poll in chooseStep and the sleep of each iupTestSettle round; chooseStep
// adds it per tick, so 5000 / 20 gives 250 ticks before a cancel.
static constexpr int kPollMs = 20;

// One queued file-dialog answer: cancel true presses Cancel, otherwise path is selected and Open
// pressed.
struct PendingAnswer {
  bool cancel;
  std::string path;
};

// Answers queued by iupTestAnswerFileDialog, taken front first, one for each file chooser mapped;
// an empty queue means Cancel.
static std::deque<PendingAnswer> answers;
// Records of the dialogs seen since iupTestStart, in the order they were mapped;
// iupTestFileDialogs and the other getters return copies.
static std::vector<IupTestFileDialog> fileDialogsSeen;
static std::vector<IupTestMessage> messagesSeen;
// Button numbers queued by iupTestAnswerAlarm, one for each question box; an empty queue answers
// 0, which closes the box.
static std::deque<int> alarmAnswers;
static std::vector<IupTestAlarm> alarmsSeen;
// Keeps the emission hook to a single installation however often iupTestStart is called.
static bool started = false;

// Pressing the dialog's own button runs its clicked handlers as a user's press would; a dialog
// with no button for the response gets the response emitted directly.
static void clickResponse(GtkDialog *dialog, int response) {
  if (GtkWidget *button = gtk_dialog_get_widget_for_response(dialog, response)) {
    gtk_button_clicked(GTK_BUTTON(button));
  } else {
    gtk_dialog_response(dialog, response);
  }
}

// A chooser being answered; dialog is cleared by GTK if it goes away first.
struct Choosing {
  GtkWidget *dialog;
  std::string path;
  // An index into fileDialogsSeen rather than a pointer, since later push_backs may move the
  // vector's storage.
  size_t record;
  // Milliseconds polled so far; 0 also marks the first tick, the one that sets the filename.
  int waitedMs;
};

// The weak pointer must be removed before the delete, or GTK would write null into the freed
// Choosing when the dialog is finalized.
static void forgetChoosing(Choosing *choosing) {
  if (choosing->dialog) {
    g_object_remove_weak_pointer(G_OBJECT(choosing->dialog),
                                 reinterpret_cast<gpointer *>(&choosing->dialog));
  }
  delete choosing;
}

// The chooser selects a file only once it has read the file's folder: wait
// for the selection to be the path, then press Open.
static gboolean chooseStep(gpointer data) {
  Choosing *choosing = static_cast<Choosing *>(data);
  if (choosing->dialog == nullptr) {
    forgetChoosing(choosing);
    return G_SOURCE_REMOVE;
  }
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(choosing->dialog);
  // The filename is set on the first tick only; later ticks just read the selection back until it
  // equals the path.
  if (choosing->waitedMs == 0) gtk_file_chooser_set_filename(chooser, choosing->path.c_str());
  char *selected = gtk_file_chooser_get_filename(chooser);
  // Ready only when the selection is exactly the given path; a selection that never matches ends
  // in Cancel once kChooseWaitMs is reached.
  const bool ready = selected != nullptr && choosing->path == selected;
  g_free(selected);
  if (ready) {
    // chosen is set only on this path; a timeout leaves it false, so a test can tell a selected
    // file from a forced Cancel.
    fileDialogsSeen[choosing->record].chosen = true;
    clickResponse(GTK_DIALOG(choosing->dialog), GTK_RESPONSE_ACCEPT);
  } else if (choosing->waitedMs >= kChooseWaitMs) {
    clickResponse(GTK_DIALOG(choosing->dialog), GTK_RESPONSE_CANCEL);
  } else {
    // Example: after 250 unready ticks waitedMs reaches 5000, and the next unready tick presses
    // Cancel.
    choosing->waitedMs += kPollMs;
    return G_SOURCE_CONTINUE;
  }
  forgetChoosing(choosing);
  return G_SOURCE_REMOVE;
}

// Folds GTK's chooser kinds into the three names a test compares; any kind that is neither save
// nor a folder kind is reported as open.
static std::string chooserActionName(GtkFileChooserAction action) {
  switch (action) {
    case GTK_FILE_CHOOSER_ACTION_SAVE:
      return "save";
    case GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER:
    case GTK_FILE_CHOOSER_ACTION_CREATE_FOLDER:
      return "folder";
    default:
      return "open";
  }
}

// Runs inside the map emission, before the modal loop answers anything, so the answer is deferred
// to an idle or a timeout source.
static void fileChooserShown(GtkWidget *dialog) {
  IupTestFileDialog seen;
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
  const char *title = gtk_window_get_title(GTK_WINDOW(dialog));
  seen.title = title ? title : "";
  seen.action = chooserActionName(gtk_file_chooser_get_action(chooser));
  seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
  if (GtkFileFilter *filter = gtk_file_chooser_get_filter(chooser)) {
    const char *name = gtk_file_filter_get_name(filter);
    seen.filterName = name ? name : "";
    // The filter as GTK serialises it: (name, [(kind, pattern or type)]),
    // kind 0 being a glob pattern.
    GVariant *described = gtk_file_filter_to_gvariant(filter);
    // Child 1 is the rule array; only kind-0 rules go into filterPatterns, so a FILTER of
    // "*.png;*.jpg" records those two patterns.
    GVariant *rules = g_variant_get_child_value(described, 1);
    for (gsize i = 0; i < g_variant_n_children(rules); ++i) {
      guint32 kind = 0;
      const char *text = nullptr;
      // The &s format borrows the string from the variant, so text must be used before rules is
      // unreffed.
      g_variant_get_child(rules, i, "(u&s)", &kind, &text);
      if (kind == 0) seen.filterPatterns.push_back(text);
    }
    g_variant_unref(rules);
    g_variant_unref(described);
  }
  fileDialogsSeen.push_back(seen);

  // Cancel is the default when nothing was queued, so an unexpected chooser never blocks the test.
  PendingAnswer answer{true, {}};
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  if (answer.cancel) {
    // Answered after the modal loop has started, as a user would.
    g_idle_add(
        [](gpointer data) -> gboolean {
          clickResponse(GTK_DIALOG(data), GTK_RESPONSE_CANCEL);
          // Drops the reference taken for g_idle_add, which kept the dialog alive until this idle
          // ran.
          g_object_unref(data);
          return G_SOURCE_REMOVE;
        },
        g_object_ref(dialog));
    return;
  }
  Choosing *choosing = new Choosing{dialog, answer.path, fileDialogsSeen.size() - 1, 0};
  // The timeout owns choosing from here on; chooseStep frees it through forgetChoosing on each
  // exit that removes the source.
  g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer *>(&choosing->dialog));
  g_timeout_add(kPollMs, chooseStep, choosing);
}

static std::string windowTitle(GtkWidget *window) {
  const char *title = gtk_window_get_title(GTK_WINDOW(window));
  return title ? title : "";
}

// g_object_get hands back a copy of the text, which must be g_free'd after it is copied.
static std::string messageText(GtkWidget *box) {
  gchar *text = nullptr;
  g_object_get(box, "text", &text, nullptr);
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

// Every plain message box is recorded and answered OK; no answers are queued for them.
static void messageShown(GtkWidget *dialog) {
  IupTestMessage seen;
  seen.title = windowTitle(dialog);
  seen.text = messageText(dialog);
  seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
  messagesSeen.push_back(seen);
  g_idle_add(
      [](gpointer data) -> gboolean {
        clickResponse(GTK_DIALOG(data), GTK_RESPONSE_OK);
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(dialog));
}

static void alarmShown(GtkWidget *dialog) {
  IupTestAlarm seen;
  seen.title = windowTitle(dialog);
  seen.text = messageText(dialog);
  // IupAlarm gives each button its number as its response.
  for (int number = 1; number <= 3; ++number) {
    // Only responses 1 to 3 are probed, so a box without button 2 lists the labels of buttons 1
    // and 3 with no gap.
    if (GtkWidget *button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), number)) {
      const char *label = gtk_button_get_label(GTK_BUTTON(button));
      seen.buttons.push_back(label ? label : "");
    }
  }
  seen.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
  int answer = 0;
  if (!alarmAnswers.empty()) {
    answer = alarmAnswers.front();
    alarmAnswers.pop_front();
  }
  // A button the box does not have cannot be pressed: close it instead.
  if (gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), answer) == nullptr) answer = 0;
  // Example: a queued 3 on a box with two buttons is recorded as answer 0, and the box is closed.
  seen.answer = answer;
  alarmsSeen.push_back(seen);
  // Answered after the modal loop has started, as a user would; the answer
  // rides on the box.
  g_object_set_data(G_OBJECT(dialog), "test-driver-answer", GINT_TO_POINTER(answer));
  g_idle_add(
      [](gpointer data) -> gboolean {
        const int button = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(data), "test-driver-answer"));
        if (button == 0) {
          // Closing sends a delete event as Escape or the frame would, so the box ends without any
          // button's response.
          gtk_window_close(GTK_WINDOW(data));
        } else {
          clickResponse(GTK_DIALOG(data), button);
        }
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(dialog));
}

// Emission hook for the map signal of every widget; values[0] is the widget being mapped, and
// returning FALSE would remove the hook.
static gboolean widgetMapped(GSignalInvocationHint *, guint count, const GValue *values,
                             gpointer) {
  if (count < 1) return TRUE;
  GtkWidget *widget = GTK_WIDGET(g_value_get_object(&values[0]));
  if (GTK_IS_FILE_CHOOSER_DIALOG(widget)) fileChooserShown(widget);
  if (GTK_IS_MESSAGE_DIALOG(widget)) {
    // A message dialog carrying data under kToolkitAlarmKey is treated as a question box; any
    // other message dialog is treated as a plain message box.
    if (g_object_get_data(G_OBJECT(widget), kToolkitAlarmKey)) {
      alarmShown(widget);
    } else {
      messageShown(widget);
    }
  }
  return TRUE;  // keep the hook
}

// Queues and records are cleared on every call so each test starts empty; the hook is added only
// once, since it is never removed.
void iupTestStart() {
  answers.clear();
  fileDialogsSeen.clear();
  messagesSeen.clear();
  alarmAnswers.clear();
  alarmsSeen.clear();
  if (started) return;
  started = true;
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, widgetMapped, nullptr,
                             nullptr);
}

// Pumps the default context and syncs with the display until three rounds in a row dispatched
// nothing and left nothing pending; with 20 ms of sleep per round, that takes at least about 60
// ms.
void iupTestSettle() {
  // Paints come from the frame clock some milliseconds after they are asked
  // for, and X replies take a round trip: quiet means several rounds without
  // anything to dispatch.
  GdkDisplay *display = gdk_display_get_default();
  int quietRounds = 0;
  while (quietRounds < 3) {
    bool dispatched = false;
    while (g_main_context_iteration(nullptr, FALSE)) dispatched = true;
    gdk_display_sync(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    // Any dispatch or pending source resets the count, so steady activity keeps this looping.
    quietRounds = dispatched || g_main_context_pending(nullptr) ? 0 : quietRounds + 1;
  }
}

// Returns the first visible dialog in creation order, or null when none is visible.
Ihandle *iupTestDialog() {
  for (Ihandle *element : toolkitElements()) {
    if (element->kind == ElementKind::Dialog && gtk_widget_get_visible(element->widget)) {
      return element;
    }
  }
  return nullptr;
}

// Depth first over the children recorded at creation, the element itself before them, so the order
// follows the packing order.
static void collect(Ihandle *element, ElementKind kind, std::vector<Ihandle *> &found) {
  if (element->kind == kind) found.push_back(element);
  for (Ihandle *child : element->children) collect(child, kind, found);
}

static std::vector<Ihandle *> shownElements(ElementKind kind) {
  std::vector<Ihandle *> found;
  for (Ihandle *element : toolkitElements()) {
    if (element->kind == ElementKind::Dialog && gtk_widget_get_visible(element->widget)) {
      collect(element, kind, found);
    }
  }
  return found;
}

// nth counts matches from 0 among the buttons of visible dialogs with exactly this title, so nth 1
// gives the second "OK" in tree order; a null title finds nothing.
Ihandle *iupTestButton(const char *title, int nth) {
  for (Ihandle *button : shownElements(ElementKind::Button)) {
    const char *own = IupGetAttribute(button, "TITLE");
    if (own != nullptr && title != nullptr && std::string(own) == title && nth-- == 0) {
      return button;
    }
  }
  return nullptr;
}

// nth is 0-based over the canvases of visible dialogs; an out-of-range nth gives null.
Ihandle *iupTestCanvas(int nth) {
  const std::vector<Ihandle *> canvases = shownElements(ElementKind::Canvas);
  return nth >= 0 && nth < static_cast<int>(canvases.size()) ? canvases[nth] : nullptr;
}

int iupTestPress(const char *title, int nth) {
  Ihandle *button = iupTestButton(title, nth);
  if (button == nullptr) return 0;
  // Clicks through GTK, so buttonClicked runs with its layout check as it would for a user.
  gtk_button_clicked(GTK_BUTTON(button->widget));
  iupTestSettle();
  return 1;
}

void iupTestAnswerFileDialog(const char *path) {
  // A null path queues a Cancel for the next file chooser.
  answers.push_back(path == nullptr ? PendingAnswer{true, {}} : PendingAnswer{false, path});
}

void iupTestAnswerAlarm(int button) { alarmAnswers.push_back(button); }

std::vector<IupTestFileDialog> iupTestFileDialogs() { return fileDialogsSeen; }
std::vector<IupTestMessage> iupTestMessages() { return messagesSeen; }
std::vector<IupTestAlarm> iupTestAlarms() { return alarmsSeen; }

// Sends the WM_DELETE_WINDOW message a window manager would, so GTK raises delete-event and
// dialogDeleted hides the window; returns 0 for a null or hidden dialog.
int iupTestCloseThroughFrame(Ihandle *dialog) {
  if (dialog == nullptr || !gtk_widget_get_visible(dialog->widget)) return 0;
  GdkWindow *window = gtk_widget_get_window(dialog->widget);
  Display *display = GDK_WINDOW_XDISPLAY(window);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = GDK_WINDOW_XID(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
  iupTestSettle();
  return 1;
}

// Queues steps as an idle so they run inside IupMainLoop; returns false when timeoutMs passed
// first.
bool iupTestRunMainLoop(const std::function<void()> &steps, int timeoutMs) {
  struct Run {
    const std::function<void()> *steps;
    bool timedOut;
  } run{&steps, false};
  g_idle_add(
      [](gpointer data) -> gboolean {
        (*static_cast<Run *>(data)->steps)();
        return G_SOURCE_REMOVE;
      },
      &run);
  const guint watchdog = g_timeout_add(
      timeoutMs,
      [](gpointer data) -> gboolean {
        // Hiding every dialog empties the set of shown windows, so toolkitWindowHidden ends the
        // loop.
        static_cast<Run *>(data)->timedOut = true;
        for (Ihandle *element : toolkitElements()) {
          if (element->kind == ElementKind::Dialog) gtk_widget_hide(element->widget);
        }
        toolkitWindowHidden();
        return G_SOURCE_REMOVE;
      },
      &run);
  IupMainLoop();
  // After a timeout the source has already removed itself, and removing it again would raise a
  // GLib warning.
  if (!run.timedOut) g_source_remove(watchdog);
  return !run.timedOut;
}

IupTestPixels iupTestCanvasPixels(Ihandle *canvas) {
  IupTestPixels pixels;
  // Returns empty pixels for a null or unmapped canvas, or for one with no allocated area.
  if (canvas == nullptr || !gtk_widget_get_mapped(canvas->widget)) return pixels;
  const int width = gtk_widget_get_allocated_width(canvas->widget);
  const int height = gtk_widget_get_allocated_height(canvas->widget);
  if (width <= 0 || height <= 0) return pixels;
  // Read from the X server, not from the canvas's surface: what is shown.
  GdkPixbuf *shot =
      gdk_pixbuf_get_from_window(gtk_widget_get_window(canvas->widget), 0, 0, width, height);
  if (shot == nullptr) return pixels;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar *data = gdk_pixbuf_read_pixels(shot);
  pixels.width = gdk_pixbuf_get_width(shot);
  pixels.height = gdk_pixbuf_get_height(shot);
  // Keeps the first three channels of each pixel and drops alpha and row padding, so rgb holds
  // width × height × 3 bytes, row after row.
  pixels.rgb.reserve(size_t(pixels.width) * pixels.height * 3);
  for (int row = 0; row < pixels.height; ++row) {
    for (int column = 0; column < pixels.width; ++column) {
      const guchar *p = data + row * stride + column * channels;
      pixels.rgb.insert(pixels.rgb.end(), p, p + 3);
    }
  }
  g_object_unref(shot);
  return pixels;
}

// Gives the window's screen origin and whether its WM_NORMAL_HINTS carry a program- or user-given
// position; returns false for a null or unmapped dialog.
bool iupTestWindowPlacement(Ihandle *dialog, int *x, int *y, bool *programPlaced) {
  if (dialog == nullptr || !gtk_widget_get_mapped(dialog->widget)) return false;
  GdkWindow *window = gtk_widget_get_window(dialog->widget);
  gdk_window_get_origin(window, x, y);
  XSizeHints hints{};
  long supplied = 0;
  const bool haveHints =
      XGetWMNormalHints(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hints, &supplied);
  *programPlaced = haveHints && (hints.flags & (PPosition | USPosition)) != 0;
  return true;
}
