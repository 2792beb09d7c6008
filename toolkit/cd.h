// A small CD-style drawing layer for the toolkit's canvases: RGB images put
// into a canvas, scaled with nearest-neighbour sampling. Coordinates have
// their origin at the bottom-left corner of the canvas, y growing upwards.
//
// Limits: one driver (CD_IUP) and one drawing call. A canvas that has not
// been painted by its action, or was cleared by a paint event, shows white.
// CD canvases belong to the toolkit and are freed by IupClose.
#ifndef TOOLKIT_CD_H
#define TOOLKIT_CD_H

struct cdContext;
struct cdCanvas;

#define CD_OK 0
#define CD_ERROR (-1)

// The driver that draws into a toolkit canvas element.
cdContext *cdContextIup(void);
#define CD_IUP cdContextIup()

// A CD canvas on the canvas element given as data, or null when the context
// is not CD_IUP, data is not a canvas, or its window is not shown yet.
cdCanvas *cdCreateCanvas(cdContext *context, void *data);

// Makes the canvas current and brings its size up to date with the window.
// CD_OK, or CD_ERROR for a null canvas.
int cdActivate(cdCanvas *canvas);

// The current canvas's size in pixels and millimetres; every output may be
// null. Without a current canvas the outputs are 0.
void cdGetCanvasSize(int *width, int *height, double *widthMm, double *heightMm);

// Draws the region xmin..xmax, ymin..ymax (inclusive; all four 0 mean the
// whole image) of an iw x ih image, its planes row 0 at the bottom, scaled
// into the rectangle x, y, w, h of the current canvas. Nothing happens for
// a non-positive size, null planes or no current canvas.
void cdPutImageRectRGB(int iw, int ih, const unsigned char *r, const unsigned char *g,
                       const unsigned char *b, int x, int y, int w, int h, int xmin,
                       int xmax, int ymin, int ymax);

#endif
