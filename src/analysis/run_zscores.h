#pragma once
// Convert to Z-Scores: the procedure the terrain-attribute dialog's mode
// "Convert to Z-Scores" and the calculator's ZSCORE statement call.

#include <filesystem>

namespace kuv {

// Writes the standard scores of `inputHeader`'s image as `outputHeader`
// (the input's header lines 3 to 8, data type "float"); `outputHeader` is
// handed back as the writer corrected it. A missing input shows "Input file
// not found" (no icon) and returns false; a failed read ("File not read.")
// returns false with nothing written, and so does an image with a NaN or
// infinite cell, after the message that the cells are not all finite
// (refuseNonFiniteValues), and an image of one cell or one without spread,
// after the message that the image has no spread of values (exclamation);
// the dialog's mode and the calculator's statement both give these as the
// reason, and `reasonGiven`, when given, is set with either, so that the
// statement gives that reason alone. Shows "Running: Convert to Z-Scores
// (Pass 1 of 2)" and "(Pass 2 of 2)" with the progress of each pass, then
// "Running: writing file", which the caller clears. True once the output
// is written.
bool convertToZScores(const std::filesystem::path& inputHeader, std::filesystem::path& outputHeader,
                      bool* reasonGiven = nullptr);

}  // namespace kuv
