/*
 * Formats the image's width and height as "WxH" and stores that as the canvas's RASTERSIZE.
 */
#include "frontend/raster_size.h"

#include <cstdio>

void setRasterSizeOf(Ihandle *canvas, const Image *image) {
  char rasterSize[32];
  std::snprintf(rasterSize, sizeof rasterSize, "%dx%d", imageWidth(image), imageHeight(image));
  IupStoreAttribute(canvas, "RASTERSIZE", rasterSize);
}
