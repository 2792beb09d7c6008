// Opening and closing the toolkit, and the main loop with its two ends: an
// action that returns IUP_CLOSE, or the last shown window gone.
#include "toolkit/cd.h"
#include "toolkit/element.h"

static GMainLoop *runningLoop = nullptr;

static bool anyWindowShown() { return toolkitShownWindow() != nullptr; }

// GTK is given the program's name alone: the arguments are the program's,
// and GTK would act on its own options among them (--display, --name, ...).
// The name still gives the windows their class.
int IupOpen(int *argc, char ***argv) {
  if (argc == nullptr || argv == nullptr || *argc < 1) {
    gtk_init(nullptr, nullptr);
    return IUP_NOERROR;
  }
  static char *nameOnly[] = {nullptr, nullptr};
  nameOnly[0] = (*argv)[0];
  int count = 1;
  char **names = nameOnly;
  gtk_init(&count, &names);
  return IUP_NOERROR;
}

void IupClose(void) {
  auto &elements = toolkitElements();
  for (Ihandle *element : elements) {
    if (element->kind == ElementKind::Dialog) gtk_widget_destroy(element->widget);
  }
  for (Ihandle *element : elements) {
    if (element->backing != nullptr) cairo_surface_destroy(element->backing);
    if (element->widget != nullptr) {
      // Someone else (the accessibility bridge) may keep the widget alive:
      // it must not call back into a freed element.
      g_signal_handlers_disconnect_by_data(element->widget, element);
      g_object_unref(element->widget);
    }
    delete element;
  }
  elements.clear();
  toolkitFreeCdCanvases();
  toolkitClearFunctions();
  // Let GTK finish the destruction it queued, so nothing refers to the
  // widgets after this.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

int IupMainLoop(void) {
  if (!anyWindowShown()) return IUP_NOERROR;
  GMainLoop *outer = runningLoop;
  runningLoop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(runningLoop);
  g_main_loop_unref(runningLoop);
  runningLoop = outer;
  return IUP_NOERROR;
}

static void endMainLoop() {
  if (runningLoop != nullptr) g_main_loop_quit(runningLoop);
}

void toolkitActionResult(Ihandle *element, int result) {
  if (result != IUP_CLOSE) return;
  if (Ihandle *dialog = toolkitDialogOf(element->widget)) gtk_widget_hide(dialog->widget);
  endMainLoop();
}

void toolkitWindowHidden() {
  if (!anyWindowShown()) endMainLoop();
}
