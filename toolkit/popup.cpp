// Running a file dialog: a modal GTK file chooser built from the element's
// attributes; the chosen path is kept as the element's "VALUE".
#include <string>

#include "toolkit/element.h"

// "FILTER" holds patterns separated by ';'; "FILTERINFO" names them.
static void addFilter(GtkWidget *chooser, const char *patterns, const char *info) {
  if (patterns == nullptr || *patterns == '\0') return;
  GtkFileFilter *filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, info != nullptr ? info : patterns);
  const std::string all = patterns;
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = all.find(';', start);
    const std::string one = all.substr(start, end == std::string::npos ? std::string::npos
                                                                        : end - start);
    if (!one.empty()) gtk_file_filter_add_pattern(filter, one.c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
}

int IupPopup(Ihandle *element, int, int) {
  if (element == nullptr || element->kind != ElementKind::FileDlg) return IUP_ERROR;
  // "DIALOGTYPE" "OPEN" is the only kind there is.
  GtkWidget *chooser = gtk_file_chooser_dialog_new(
      IupGetAttribute(element, "TITLE"), toolkitShownWindow(), GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  addFilter(chooser, IupGetAttribute(element, "FILTER"), IupGetAttribute(element, "FILTERINFO"));

  char *path = nullptr;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
  }
  IupStoreAttribute(element, "VALUE", path);
  g_free(path);
  gtk_widget_destroy(chooser);
  return IUP_NOERROR;
}
