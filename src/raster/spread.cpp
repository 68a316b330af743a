#include "raster/spread.h"
