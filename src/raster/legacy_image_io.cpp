#include "raster/legacy_image_io.h"
