#include "raster/d8_pointer.h"
