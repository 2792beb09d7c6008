// Lumivex: two image views side by side, a source on the left and a
// quantized result on the right. Command-line arguments are not used, and
// GTK does not see them either.
#include "frontend/hash_report.h"
#include "frontend/window.h"
#include "toolkit/iup.h"

int main(int argc, char **argv) {
  IupOpen(&argc, &argv);
  installHashReport();
  if (createWindow()) IupMainLoop();
  IupClose();
  return 0;
}
