#include "raster/image_names.h"
