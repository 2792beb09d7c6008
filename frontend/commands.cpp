// The quantize and measure commands are not built yet: until they are, their
// buttons do nothing. This file is replaced as a whole when they come.
#include "frontend/callbacks.h"

int quant_cb(Ihandle *) { return IUP_DEFAULT; }

int error_cb(Ihandle *) { return IUP_DEFAULT; }
