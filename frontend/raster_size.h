// A canvas's natural size set to an image's, as "WxH".
#ifndef FRONTEND_RASTER_SIZE_H
#define FRONTEND_RASTER_SIZE_H

#include "image/image.h"
#include "toolkit/iup.h"

void setRasterSizeOf(Ihandle *canvas, const Image *image);

#endif
