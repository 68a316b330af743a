#pragma once
// Buffer: the cells within a given distance of target cells.

#include <functional>

#include "raster/grid.h"

namespace kuv {

// Classifies the distances in place, column by column: a target (distance
// 0) takes its value in `input`, a cell at a distance above `bufferSize`
// 0, any other cell `bufferValue`. Both grids have columns 0..cols+1 and
// rows 0..rows+1. `progress` gets c / cols after each column.
void classifyBuffer(const BorderedGrid& input, BorderedGrid& distance, float bufferSize,
                    float bufferValue, const std::function<void(float)>& progress = {});

}  // namespace kuv
