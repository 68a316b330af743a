#include "raster/atomic_file.h"
