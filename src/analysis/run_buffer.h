#pragma once
// Buffer: the run procedure of the Buffer dialog.

#include <functional>
#include <string>

namespace kuv {

inline constexpr const char* kBufferValuesRefused =
    "Inappropriate buffer size, buffer value, or background value.";

// What the dialog's controls hold.
struct BufferOptions {
    std::string txtDEM;               // the input image, as typed
    std::string txtOutput;            // the output name, as typed
    std::string txtBufferSize;        // "Buffer size (meters):"
    std::string txtBackground = "0";  // "Background value in input image:"
    std::string txtBufferVal = "1";   // "Buffer value in output image:"
};

// Checks the names and the three values (each a finite number in single
// precision: "nan", "inf" and 1e39 are refused), calls `onAccepted`, spreads the chamfer distance
// from the targets (cells whose value differs from the background value) with the spreading engine
// under "Running: Buffer (Pass: n)", classifies under "Running: Buffer" (a target keeps its value,
// 0 < d ≤ size gives the buffer value, anything else 0) and writes the image with the input's
// header lines. Returns whether the output was written.
bool runBuffer(BufferOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
