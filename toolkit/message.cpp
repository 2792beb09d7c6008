// The message box: modal, over the program's window, with one OK button.
#include "toolkit/element.h"

// Builds a modal message box parented to the first shown dialog, or to none when no dialog is
// shown, with a null title or text shown empty; IupMessage runs it and then destroys it.
GtkWidget *toolkitNewMessageBox(const char *title, const char *text, GtkButtonsType buttons) {
  GtkWidget *box = gtk_message_dialog_new(
      toolkitShownWindow(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_OTHER, buttons, "%s", text != nullptr ? text : "");
  gtk_window_set_title(GTK_WINDOW(box), title != nullptr ? title : "");
  return box;
}

void IupMessage(const char *title, const char *text) {
  GtkWidget *box = toolkitNewMessageBox(title, text, GTK_BUTTONS_OK);
  // Blocks in GTK's own modal loop until OK or a close of the box gives a response.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}
