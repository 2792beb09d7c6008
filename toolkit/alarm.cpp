// The question box: modal, over the program's window, with up to three
// buttons answered by their number.
#include "toolkit/element.h"

int IupAlarm(const char *title, const char *message, const char *button1, const char *button2,
             const char *button3) {
  if (button1 == nullptr) return 0;
  GtkWidget *box = toolkitNewMessageBox(title, message, GTK_BUTTONS_NONE);
  // Tells the test driver this box from a message box, whose class it shares.
  g_object_set_data(G_OBJECT(box), kToolkitAlarmKey, GINT_TO_POINTER(1));
  const char *labels[] = {button1, button2, button3};
  for (int number = 1; number <= 3; ++number) {
    if (labels[number - 1] != nullptr) {
      gtk_dialog_add_button(GTK_DIALOG(box), labels[number - 1], number);
    }
  }
  gtk_dialog_set_default_response(GTK_DIALOG(box), 1);
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return response >= 1 && response <= 3 ? response : 0;
}
