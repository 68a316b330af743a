#pragma once
// Burn Streams: the run procedure of its dialog. It reads the DEM and the
// stream image, spreads the distance to the streams for the gradient form,
// lowers the DEM (stream_burning.h) and writes the output.

#include <functional>
#include <string>

namespace kuv {

struct BurnStreamsOptions {
    std::string demName;              // txtDEM
    std::string streamsName;          // txtStreams
    std::string outputName;           // txtOutput
    bool gradient = true;             // optComplex (else optSimple)
    std::string decrementText = "1";  // txtDecrement
    std::string decayText = "1.5";    // txtDecayCoeff
};

// The tool's run procedure: validates the boxes in the dialog's order (empty
// names and values, a missing DEM or stream image, values that are not
// numbers), calls `onAccepted` once they have passed (the dialog stays
// visible while the tool runs), reads both images (they must have the same
// size), burns the streams in, writes the output with the DEM's header lines
// and clears the status. Returns true once the output has been written;
// every failure has been reported and writes nothing. The options are left
// as they were.
bool runBurnStreams(BurnStreamsOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
