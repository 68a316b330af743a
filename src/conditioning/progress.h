#pragma once
// The progress callbacks of the conditioning building blocks.

#include "raster/step_hooks.h"
