#include "raster/file_tests.h"
