#pragma once
// The image the Change Pixel Values grid editor holds: its values as read,
// and the texts the user typed into cells, kept apart so that a cell never
// edited is saved bit for bit.

#include <cstddef>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "raster/image_header.h"

namespace kuv {

// A cell of the matrix, counted from 0 (row 0 the northern row).
struct GridCell {
    int row = 0;
    int column = 0;
};

struct GridImage {
    std::filesystem::path header;  // empty while no image is open
    ImageHeader headerAsRead;      // as read with the values; its lines 3 to 8 are saved
    int cols = 0;
    int rows = 0;
    std::vector<float> values;                           // row 0 first, each row from column 0
    std::unordered_map<std::size_t, std::string> edits;  // by row × cols + column

    bool open() const { return !header.empty(); }
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) +
               static_cast<std::size_t>(column);
    }
    // What a cell's box shows: the typed text, or the value's general
    // decimal text (7 significant digits).
    std::string text(int row, int column) const;
    // The user typed `text` into the cell.
    void edit(int row, int column, const std::string& text);
    // Whether any cell was edited since the image was read or saved.
    bool changed() const { return !edits.empty(); }
};

// Reads the header and the data file (dataPathOf the header: only the
// ending changes). A header that gives no size or a data file shorter than
// rows × cols values shows "File not read." and leaves `image` without an
// image.
bool readGridImage(const std::filesystem::path& header, GridImage& image);

// The value each cell is saved as: the stored value of a cell never
// edited, the number typed into an edited one. An edited entry that is no
// finite number in single precision (an empty one, "nan", "inf" and 1e39
// included) stops it: `firstBad` (if given) names the first in row order
// and it returns false.
bool gridValues(const GridImage& image, std::vector<float>& out, GridCell* firstBad = nullptr);

// Saves the image in place: "There is no file open to be saved." (no icon)
// without an image; an edited entry that is no number is refused ("The value
// in row <r>, column <c> is not a number: <text>", the matrix numbers as the
// row and column buttons show them), one that is a number but no finite
// single ("Invalid value in row <r>, column <c>: <text> (a cell holds a
// finite number within single precision).") too, with `firstBad` set and
// nothing written. Otherwise the header ("min:" and "max:" with five blanks and the
// data's minimum and maximum, lines 3 to 8 as read with the values, "data type:" TAB
// "float") and the data are written under temporary names and renamed into
// place. Returns whether the pair was written; the edits are then part of
// the values.
bool saveGridImage(GridImage& image, GridCell* firstBad = nullptr);

}  // namespace kuv
