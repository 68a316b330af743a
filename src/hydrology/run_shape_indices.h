#pragma once
// Basin shape and relief indices: the run procedure of the Shape Indicies
// dialog.

#include <functional>
#include <string>

namespace kuv {

// What the dialog's boxes hold, as typed.
struct ShapeIndexOptions {
    std::string txtMask;         // the watershed image
    std::string txtStreamValue;  // the background value; blank for none
    std::string txtDEM;          // the depressionless DEM
};

// Checks the names, the background value, that both images exist with the
// same rows and columns and a usable cell size, then calls `onAccepted`
// and, under "Running: Basin Shape Indicies", reads both images, measures
// every basin in four passes and shows the report under the DEM's file
// name. Returns whether the report was shown.
bool runShapeIndices(ShapeIndexOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
