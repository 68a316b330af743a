#pragma once
// The palette manager's table of colours and its commands, without widgets:
// the number of colours, Set colour, Blend, Copy, Clear, Inverse, Reverse,
// the row under the pointer, the typed-number rules and the palette file
// reading and writing.
//
// Typed numbers: a count, Row, From or To box is read as a 32-bit whole
// number, a Red, Green or Blue box as a byte; the text is rounded to the
// nearest whole number, halves to the even neighbour. Rows are then limited
// to the table (below 0 gives 0, above n - 1 gives n - 1).
//
// The commands report a refusal through the host and then leave the table
// as it was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "display/palette.h"

namespace kuv {

// The largest number of colours a palette may have.
inline constexpr int kMaxPaletteColours = 65536;
// The name of a palette that belongs to no file.
inline constexpr const char* kNewPaletteName = "Palette1";

// Messages of the manager.
inline constexpr const char* kInvalidColourCount = "Invalid number of colours.";
inline constexpr const char* kSetNeedsValues =
    "You must enter values into the Row, Red, Green, and Blue text boxes.";
inline constexpr const char* kInvalidColourSelection = "Invalid color selection.";
inline constexpr const char* kPaletteHoldsNoColours = "The palette file holds no colours.";
inline constexpr const char* kPaletteTooManyColours =
    "The palette file holds more than 65,536 colours.";

struct PaletteTable {
    PaletteColours colours;

    int count() const { return static_cast<int>(colours.rgb.size()); }
    // n rows, all white.
    void rebuild(int n);
    std::array<std::uint8_t, 3>& row(int r) { return colours.rgb[static_cast<std::size_t>(r)]; }
    const std::array<std::uint8_t, 3>& row(int r) const {
        return colours.rgb[static_cast<std::size_t>(r)];
    }
    // red + 256 × green + 65536 × blue of row r.
    std::int32_t colourValue(int r) const;
    void setColourValue(int r, std::int32_t value);
};

// A whole text as a 32-bit whole number, halves to even; no value for text
// that is no number or falls outside the 32-bit range.
std::optional<std::int32_t> typedWholeNumber(std::string_view text);
// A count from 1 to kMaxPaletteColours.
std::optional<int> typedColourCount(std::string_view text);
// A row of a table of n rows, limited to 0 .. n - 1.
std::optional<int> typedRow(std::string_view text, int n);
// A channel: the rounded number must lie in 0..255.
std::optional<std::uint8_t> typedChannel(std::string_view text);

// The row under a pointer at x from the strip's left edge, the strip being
// `width` wide: floor(x · n / width) in double, limited to 0 .. n - 1.
int rowUnderPointer(double x, double width, int n);

// The number of colours: a count that is not a whole number from 1 to
// kMaxPaletteColours gives "Invalid number of colours." and no value.
std::optional<int> colourCountCommand(std::string_view text);

// Set colour: the row and three channels; an empty box, a row that is no
// number or a channel outside 0..255 gives its message and false.
bool setColourCommand(PaletteTable& t, std::string_view row, std::string_view red,
                      std::string_view green, std::string_view blue);
// Blend from row From to row To (swapped when To is the smaller): each
// channel steps evenly, rounded half to even. From equal to To after
// limiting leaves the row as it is. "Invalid color selection." and false
// for an empty box or one that is no number.
bool blendCommand(PaletteTable& t, std::string_view from, std::string_view to);
// The blend itself between rows a and b (both inside the table).
void blendRows(PaletteTable& t, int a, int b);
// Copy the colour of row Row into rows From to To (both included).
bool copyCommand(PaletteTable& t, std::string_view row, std::string_view from, std::string_view to);
// Clear: the same number of rows, all white.
void clearPalette(PaletteTable& t);
// Inverse: every channel x becomes 255 - x.
void inversePalette(PaletteTable& t);
// Reverse: row r takes the colour of row n - 1 - r.
void reversePalette(PaletteTable& t);

// The palette file's text: n lines of red TAB green TAB blue, each ended
// by CR LF.
std::string paletteFileText(const PaletteTable& t);

// What reading a palette file did.
struct PaletteFileRead {
    // The table was replaced by the file's rows.
    bool ok = false;
    // Every line held two TABs (the count box then shows the count).
    bool complete = false;
};
// Reads a palette file into `t` as the manager does: the count is the
// number of lines; a line without two TABs ends the reading, the rows after
// it staying black. A file that cannot be opened gives "Palette not
// found.", one without lines "The palette file holds no colours.", one of
// more than kMaxPaletteColours lines its own message; each leaves `t` as
// it was.
PaletteFileRead readPaletteFile(const std::filesystem::path& path, PaletteTable& t);

// Writes `t` under a temporary name beside `path` and renames it into
// place; a failure gives "The palette file <path> could not be written."
// and leaves an older file as it was.
bool writePaletteFile(const std::filesystem::path& path, const PaletteTable& t);

// The palette's name for a file: the file name without its last four
// characters.
std::string paletteNameOf(const std::filesystem::path& path);

}  // namespace kuv
