#pragma once
// Saving an image window as a Windows metafile in the working directory:
// the whole image at one logical unit per cell, with its visible vector
// layers, grid and scale-bar box.

#include <filesystem>
#include <string>

#include "display/device_drawing.h"

namespace kuv {

// The working directory's <caption less its last 4 characters>.wmf (the
// caption is the header's file name with its extension).
std::filesystem::path metafilePath(const std::filesystem::path& workingDirectory,
                                   const std::string& caption);

// Writes the metafile: window extent cols × rows, then the drawing at scale
// 1, offsets 0, point radius factor 2 and the box as a rectangle. Written
// under a temporary name and renamed into place; on any failure the partial
// file is removed and an older file stays.
//   cannot create: "Error creating the metafile. Metafile may be in use by
//     another program." (no icon, the application's title);
//   the drawing failed: nothing more (its message has been given);
//   a write, the close or the rename failed: "Error closing the metafile."
//     (exclamation, the application's title);
//   in place: "The file <path> was sucessfully created." ("Metafile Created").
// True when the file is in place.
bool exportMetafile(DeviceWindow& window, const WindowGeometry& geometry,
                    const std::filesystem::path& output);

}  // namespace kuv
