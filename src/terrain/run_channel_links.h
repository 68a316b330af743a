#pragma once
// The channel-link rows of the terrain-attribute dialog on image files: the
// link image's checks, then the average channel slope or the channel length
// of every link (channel_links.h), its report when asked for and the image.

#include <filesystem>

#include "terrain/local_attributes.h"

namespace kuv {

// The checks of the two link rows, before the dialog hides and before
// anything is read: a blank background value, one that is not a number, a
// missing link image and a link image of another size than the DEM are
// refused after their message. Sets run.secondImage to the link image.
bool checkLinkEntries(DepitRun& run);

bool channelSlope(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                  DepitRun& run);
bool channelLength(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                   DepitRun& run);

}  // namespace kuv
