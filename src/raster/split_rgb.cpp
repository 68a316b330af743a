#include "raster/split_rgb.h"
