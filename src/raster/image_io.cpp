#include "raster/image_io.h"
