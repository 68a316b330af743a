#pragma once
// Create Blank Image: an image of zeros whose extent is typed or copied
// from an existing image.

#include <filesystem>
#include <functional>
#include <string>

#include "raster/image_header.h"

namespace kuv {

// The box a refusal names, which the dialog empties and focuses.
enum class BlankImageBox { None, MinX, MaxX, MinY, MaxY, Image, Rows, Cols };

struct BlankImageOptions {
    std::string outputName;  // txtOutput, as typed
    bool fromImage = false;  // optFromImage selected
    std::string imageName;   // txtImage
    std::string minX, maxX, minY, maxY;
    std::string rows, cols;
    // Set by the run when it refuses a box's text.
    BlankImageBox failedBox = BlankImageBox::None;
};

// The rows and columns of the image `imageName` names (resolved as an image
// name), for the boxes; no value when it names no readable header.
bool blankImageSizeOf(const std::string& imageName, int& rows, int& cols);

// Checks the entries in the dialog's order (the output name, the rows and
// columns boxes, the co-ordinates or the image, then rows and columns as
// whole numbers from 1 to 32,767, halves to even, and the extent with them
// by the shared extent check: an edge that is not finite, north not above
// south, east not above west or no cell size is refused naming the box (the
// image's header in the second mode), calls `onAccepted`,
// shows "Running: Create Blank Image" and writes the image. True when it
// was written.
bool runBlankImage(BlankImageOptions& options, const std::function<void()>& onAccepted = {});

// Writes the header (12-column form: "min:        0" ... "data:       float")
// and rows × cols zeros, streamed, under temporary names renamed into place.
// `outputHeader` gets ".dep" in lower case. "The image <path> could not be
// written." and false when that fails, nothing left behind.
bool writeBlankImage(const ImageHeader& extent, std::filesystem::path& outputHeader);

}  // namespace kuv
