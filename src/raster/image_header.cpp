#include "raster/image_header.h"
