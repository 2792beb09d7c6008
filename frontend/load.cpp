#include "frontend/callbacks.h"
#include "frontend/logfile.h"
#include "frontend/raster_size.h"
#include "frontend/view_state.h"
#include "image/ppm.h"

int load_cb(Ihandle *button) {
  ViewState *view = reinterpret_cast<ViewState *>(IupGetAttribute(button, "gc"));
  if (view == nullptr) return 0;

  Ihandle *fileDialog = IupFileDlg();
  IupSetAttribute(fileDialog, "DIALOGTYPE", "OPEN");
  IupSetAttribute(fileDialog, "TITLE", "Selecione o arquivo ");
  IupSetAttribute(fileDialog, "FILTER", "*.ppm");
  IupSetAttribute(fileDialog, "FILTERINFO", "PPM files");
  IupPopup(fileDialog, -1, -1);

  // The dialog's own text: it stays valid while the dialog element lives,
  // which is until the toolkit closes.
  const char *path = IupGetAttribute(fileDialog, "VALUE");
  if (path == nullptr) return 0;

  Image *image = imageReadPpm(path);
  imageDestroy(view->image);
  view->image = image;
  if (image == nullptr) {
    // The canvas still shows the freed picture until it is painted again.
    IupUpdate(view->canvas);
    return 0;
  }

  logWrite("\n%s", path);
  setRasterSizeOf(view->canvas, image);
  IupSetAttribute(view->dialog, "SIZE", nullptr);
  repaint_cb(view->canvas, 0.0, 0.0);
  return IUP_DEFAULT;
}
