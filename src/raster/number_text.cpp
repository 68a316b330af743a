#include "raster/number_text.h"
