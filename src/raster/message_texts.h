#pragma once
// The message titles and the refusal texts several tools share, defined
// once. Run procedures reach them through raster/tool_input.h, which also
// holds the functions that show them; interface code that needs only a title
// includes this header.

namespace kuv {

// Message titles as the tools use them (letter case matters).
inline constexpr const char* kTitleError = "An Error Has Occurred";
inline constexpr const char* kTitleErrorLowerHas = "An Error has Occurred";
inline constexpr const char* kTitleWarning = "Warning";

// A name box left empty (tools with one input and one output box; the title
// is kTitleErrorLowerHas).
inline constexpr const char* kNoDemOrOutputName = "It is necessary to enter a DEM or Output name.";
// The input DEM's header is missing (exclamation, kTitleError).
inline constexpr const char* kDemMissing = "DEM file does not exist.";
// A header or data file that could not be read (no icon, kTitleError).
inline constexpr const char* kFileNotRead = "File not read.";
// An image whose data could not be read for display (no icon, kTitleError).
inline constexpr const char* kFileNotReadProperly = "File not read properly.";

}  // namespace kuv
