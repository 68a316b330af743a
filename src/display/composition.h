#pragma once
// Reading a display composition file (".kvc"): one value a line, naming the
// image, its palette, range and switches, scale bar and grid settings, the
// hillshade base and the vector layers.

#include <filesystem>
#include <string>
#include <vector>

namespace kuv {

struct Composition {
    std::filesystem::path imagePath;      // line 1, resolved
    std::string palette;                  // line 2, as written
    std::string min;                      // line 3
    std::string max;                      // line 4
    bool autoscale = false;               // line 5 "Autoscale"
    bool hillshade = false;               // line 6 "Hillshading"
    std::filesystem::path hillshadeBase;  // line 7, resolved; the image itself in the older layout
    bool equalise = false;                // line 8 "Histo Equalize"
    bool scalebar = false;                // line 9 "Scalebar"
    std::string scaleLength;              // line 10 (lblUnits.Tag)
    std::string scaleDivisions;           // line 11 (lblZero.Tag)
    std::string scaleUnits;               // line 12 (lblMax.Tag)
    std::string scaleCorner;              // line 13 (Line1.Tag)
    bool grid = false;                    // line 14 "Grid"
    std::string gridSpacing;              // line 15 (chkScalebar.Tag)
    std::string gridOriginX;              // line 16 (listFill.Tag)
    std::string gridOriginY;              // line 17 (listPointSize.Tag)
    std::string gridColour;               // line 18 (listVisible.Tag)
    // Lines 20 to 26: one item per layer each.
    std::vector<std::string> vecOverlay, palettes, visible, lineWidth, pointSize, fill, legName;
    // The file was of the older layout (no hillshade-base line).
    bool olderLayout = false;
};

enum class CompositionRead { Ok, NotFound, Malformed };

// Reads a composition. Paths: a relative image path (line 1), hillshade
// base (line 7) or layer path (line 20) is taken in `workingDirectory`, a
// relative layer palette (line 21) in `palettesFolder`; absolute paths are
// used as written. Lines end at CR LF, CR or LF. Malformed: the file cannot
// be read, the layer count is not a whole number, or a layer line is
// missing or lacks the TAB after one of its items.
CompositionRead readComposition(const std::filesystem::path& file,
                                const std::filesystem::path& workingDirectory,
                                const std::filesystem::path& palettesFolder, Composition& out);

}  // namespace kuv
