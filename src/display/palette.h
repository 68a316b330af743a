#pragma once
// Palette files (".plt") and the palette loader of the image windows.
//
// A palette file is text with one colour per line, "red TAB green TAB
// blue", each 0..255; line i (from 0) is palette index i. There is no
// header and no count; a blank line is a colour too. Palettes live in the
// folder "palettes" of the program folder and are chosen by name.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/palette_paths.h"  // the palettes folder and the name rule

namespace kuv {

// A palette in memory: entry k holds red, green, blue of index k.
struct PaletteColours {
    std::vector<std::array<std::uint8_t, 3>> rgb;

    // Highest index, -1 for an empty palette.
    int maxIndex() const { return static_cast<int>(rgb.size()) - 1; }
    std::uint8_t red(int k) const { return rgb[static_cast<std::size_t>(k)][0]; }
    std::uint8_t green(int k) const { return rgb[static_cast<std::size_t>(k)][1]; }
    std::uint8_t blue(int k) const { return rgb[static_cast<std::size_t>(k)][2]; }
};

// True when the palette text selects the packed-colour mapping: the file
// name (not its folders) contains the lower-case letters "rgb".
bool isPackedColourPalette(const std::string& paletteText);

// What createPalette did.
struct PaletteLoad {
    // The palette was taken into the matrix. False when the file could not
    // be opened or holds fewer than two colours: the matrix is unchanged.
    bool ok = false;
    // The loader's line counter (paletteLastIndex): the number of lines
    // minus 1, or 0 when the file was refused.
    int lastIndex = 0;
    // The loader's result: the highest index read, 0 when a line was
    // malformed (the rows before it keep their colours, the rest are black)
    // or the file was refused.
    int result = 0;
};

// Loads a palette file into `matPalette`.
//
// Lines end at CR LF, CR or LF. Each line is split at its first two TABs;
// every component is read as a number and stored rounded half to even; a
// number outside 0..255 stores 0; a component that is not a number takes
// the value of the component converted before it. A line with fewer than
// two TABs ends the reading; its rows onwards stay black.
//
// A file that cannot be opened shows "Palette not found."; a file with
// fewer than two readable colours shows "Palette has fewer than two
// colours."; both leave `matPalette` as it was.
PaletteLoad createPalette(PaletteColours& matPalette, const std::filesystem::path& paletteFile);

// Parses palette text as createPalette does (no messages). Returns the
// number of complete lines read before a malformed line (all lines when
// none is malformed) and fills `out` with every line's colour.
int parsePaletteText(const std::string& text, PaletteColours& out, int& lineCount);

}  // namespace kuv
