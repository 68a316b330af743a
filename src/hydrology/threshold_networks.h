#pragma once
// The channel marking of the threshold methods, over grids already read:
// the run procedures in run_threshold_networks.cpp read the images, build
// the D8 pointer grid, erase short streams and write the result.

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// O'Callaghan and Mark: turns the SCA grid into the stream grid in place,
// 1 where the SCA (e raised to it with scaIsLn) reaches scaThreshold, 0
// elsewhere and on the ring. Reports the fraction after every row.
void markAreaThreshold(BorderedGrid& grid, int rows, int cols, float scaThreshold, bool scaIsLn,
                       const ProgressFn& progress);

// Montgomery: a cell not yet marked whose SCA × tan(slope)^alpha reaches
// threshold starts a channel of 1s down its whole D8 path in `streams`
// (ring 0). With scaIsLn the SCA grid holds natural logarithms and is
// replaced by e raised to them first. A cell whose power has no real value
// starts no channel. Reports the fraction after every row.
void markSlopeAreaChannels(BorderedGrid& sca, const BorderedGrid& slope, const PointerGrid& pointer,
                           BorderedGrid& streams, int rows, int cols, float threshold, float alpha,
                           bool scaIsLn, const ProgressFn& progress);

}  // namespace kuv
