#pragma once
// Spread and cost accumulation: the accumulated distance, or friction
// weighted cost, from the non-zero cells of a source image, and the run
// procedure of the spread dialog.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

inline constexpr const char* kNoFrictionName = "It is necessary to enter a friction image name.";
inline constexpr const char* kFrictionMissing = "Friction file does not exist.";
inline constexpr const char* kFrictionSizeDiffers =
    "Friction image dimensions do not match input image.";
inline constexpr const char* kFrictionRefused =
    "The friction image holds values below 0 or that are not numbers; friction must be 0 or more.";

// Writes to `outputHeader` (handed back as written) each cell's least
// eight-neighbour path length from a source cell (an interior cell of the
// source image that is not 0): side steps add the source header's cell
// size, diagonal steps the cell size × 2^0.5, and with `useFriction` every
// entered cell adds its friction value. Cells without a path below 9999999
// keep 9999999. Status "Running: Spread", then "Running: Spread (Pass: n)"
// or "Running: Spread with friction (Pass: n)" per pass, cleared on return.
// Returns false after a message when an image cannot be read, the source
// header gives no cell size above 0 (or an edge that is not finite), the
// friction image has another size or holds values below 0 or that are not
// numbers, or the output cannot be written; nothing is written then.
bool spreadDistance(const std::filesystem::path& sourceHeader, std::filesystem::path& outputHeader,
                    bool useFriction, const std::filesystem::path& frictionHeader);

// What the spread dialog's controls hold.
struct SpreadOptions {
    std::string txtDEM;       // the source image, as typed
    std::string txtOutput;    // the output name, as typed
    std::string txtFriction;  // the friction (cost surface) image, as typed
    bool optIso = true;       // isotropic: no friction
};

// Checks the names in the dialog's order, refuses a source header without a
// cell size above 0, compares the friction image's size with the source's,
// calls `onAccepted` and spreads. A false spread is
// followed by "An error has occurred during the 'Spread' operation.".
// Returns whether the output was written.
bool runSpread(SpreadOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
