#pragma once
// The message titles and the refusal texts several tools share, defined
// once. Run procedures reach them through raster/tool_input.h, which also
// holds the functions that show them; interface code that needs only a title
// includes this header.

namespace kuv {

// Message titles as the tools use them (letter case matters).
inline constexpr const char* kTitleError = "An Error Has Occurred";
inline constexpr const char* kTitleErrorLowerHas = "An Error has Occurred";
// The title some tools spell so.
inline constexpr const char* kTitleOccured = "An Error Has Occured";
inline constexpr const char* kTitleWarning = "Warning";
inline constexpr const char* kTitleWarningBang = "Warning!";
// The application's name, the title of messages that have none of their own.
inline constexpr const char* kTitleApplication = "KUV";

// A name box left empty (tools with one input and one output box; the title
// is kTitleErrorLowerHas).
inline constexpr const char* kNoDemOrOutputName = "It is necessary to enter a DEM or Output name.";
// Both name boxes of a source-and-output tool (the title is
// kTitleErrorLowerHas).
inline constexpr const char* kNoInputOrOutputName =
    "It is necessary to enter an Input or Output image name.";
// The input DEM's header is missing (exclamation, kTitleError).
inline constexpr const char* kDemMissing = "DEM file does not exist.";
// A header or data file that could not be read (no icon, kTitleError).
inline constexpr const char* kFileNotRead = "File not read.";
// An image whose data could not be read for display (no icon, kTitleError).
inline constexpr const char* kFileNotReadProperly = "File not read properly.";
// A DEM reaching the 999999 ring (exclamation, kTitleError).
inline constexpr const char* kRingReached =
    "The DEM holds elevations of 999999 or more. This tool uses 999999 to mark the edge of the "
    "grid and cannot process it.";
// A DEM with a cell that is not finite, for tools that make their own edge
// (exclamation, kTitleError).
inline constexpr const char* kNotFinite =
    "The DEM holds cells that are not numbers or are infinite and cannot be processed.";
// A header whose cell size or extent is unusable (exclamation, kTitleError).
inline constexpr const char* kBadCellSize = "The DEM's header gives no cell size above 0.";
// An input image whose header is missing (exclamation, kTitleError).
inline constexpr const char* kImageMissing = "Image does not exist.";
// An input image whose data file is missing (exclamation, kTitleError).
inline constexpr const char* kImageFileMissing = "Image file does not exist.";
// Two input images of different sizes (no icon, kTitleError).
inline constexpr const char* kImagesDiffer = "Images must have same dimensions.";
// A background box that holds no number (exclamation).
inline constexpr const char* kInvalidBackground = "Invalid background value.";
// A key a number box does not take (exclamation, kTitleError).
inline constexpr const char* kInvalidValue = "Invalid value";
// A second input whose rows or columns differ from the first's (exclamation,
// kTitleError).
inline constexpr const char* kDimensionsDiffer = "Input files do not the have same dimensions.";
// A watershed image without a basin cell (exclamation, kTitleError).
inline constexpr const char* kNoBasin =
    "The watershed image holds no basin: every cell has the background value.";
// An image whose cells all hold one value, which a transformation by the
// spread of values (z-scores, contrast stretch) cannot use (exclamation,
// kTitleError).
inline constexpr const char* kNoSpread =
    "The image has no spread of values: its cells all hold one value.";
// A grid too large for the memory left (exclamation, kTitleError).
inline constexpr const char* kNoMemory = "There is not enough memory to process this image.";
// A saturation percentage that is no finite number from 0 to below 50, cut
// from each tail of a value distribution (exclamation, kTitleError).
inline constexpr const char* kSaturationRange =
    "Saturation percent must be 0 or more and less than 50.";
// A sun angle outside 1 < angle < 90 (exclamation, kTitleError).
inline constexpr const char* kSunAngleRange = "Sun angle must be > 1 and < 90.";
// A stream-network derivation that failed (no icon, the application's title).
inline constexpr const char* kSubProgramFailed =
    "An error has occurred during the execution of this sub-program.";

// An input file whose header is missing (exclamation, kTitleError).
inline constexpr const char* kFileMissing = "File does not exist.";
// A mask image whose header is missing (exclamation, kTitleError).
inline constexpr const char* kMaskFileMissing = "Mask file does not exist.";
// A stream image whose header is missing (exclamation, kTitleError).
inline constexpr const char* kStreamFileMissing = "Stream file does not exist.";
// A watershed image whose header is missing (exclamation, kTitleError).
inline constexpr const char* kWatershedFileMissing = "Watershed file does not exist.";
// A DEM whose header or folder is missing (exclamation, kTitleError).
inline constexpr const char* kDemOrPathMissing = "DEM file or path does not exist.";
// A second image of other rows or columns (exclamation, kTitleError).
inline constexpr const char* kRowsColsDiffer = "Rows and cols do not match.";
// Input images of different sizes (exclamation, kTitleError).
inline constexpr const char* kInputsNotIdentical = "Input images must have identical dimensions.";
// An output name box left empty (exclamation).
inline constexpr const char* kNoOutputImageName = "Output image name not specified.";
// An image or output name box left empty (kTitleErrorLowerHas).
inline constexpr const char* kNoImageOrOutputName =
    "It is necessary to enter an Image or Output name.";
// A calculator expression that cannot be evaluated (kTitleError).
inline constexpr const char* kExpressionError = "An error exists in the expression.";
// A palette file that is missing or unreadable (exclamation, kTitleError).
inline constexpr const char* kPaletteNotFound = "Palette not found.";

}  // namespace kuv
