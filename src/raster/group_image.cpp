#include "raster/group_image.h"
