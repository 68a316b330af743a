#pragma once
// Laying out plain text on printed pages with simple word wrapping, shared by
// the report window and the help viewer. The layout knows nothing of the
// printer: it works in any length unit, measures words through a callback
// and returns the pages with the position of every word.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The printer part of the settings that text printing reads.
struct TextPrintSettings {
    std::string printerName;            // the device to print on; "" keeps the current one
    std::string paperUnits = "Inches";  // "Inches", "cm" or "mm": unit of the margins
    std::string paperSize = "Letter";   // "Letter" or "Legal"; other sizes keep the paper
    std::string printQuality = "High";  // "High", "Medium", "Low" or "Draft"
    float leftMargin = 0.5f;
    float rightMargin = 0.5f;
    float topMargin = 0.5f;
    float bottomMargin = 0.5f;
};

// Length of one inch in the unit named by paperUnits; any other name keeps
// the printer's own unit, the twip (1440 to the inch).
double unitsPerInch(std::string_view paperUnits);

enum class PaperChoice { Letter, Legal, Unchanged };
PaperChoice paperChoiceOf(std::string_view paperSize);

// Dots per inch of a print quality ("High" 1200, "Medium" 600, "Low" 300,
// "Draft" 200); no value for any other text.
std::optional<int> printQualityDpi(std::string_view printQuality);

// The edges of the text on a page, in the layout unit, measured from the
// top-left corner of the printable area.
struct PageFrame {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The frame of a printable area of the given size (in the layout unit) with
// the margins, which are in `marginUnitsPerInch` units, converted to the
// layout unit at `layoutUnitsPerInch`.
PageFrame pageFrameOf(double printableWidth, double printableHeight, const TextPrintSettings& s,
                      double layoutUnitsPerInch);

// Paragraphs of a text: split at each CR LF, each trimmed of leading and
// trailing blanks; a text ending in CR LF has no empty paragraph after it.
std::vector<std::string> textParagraphs(std::string_view text);

// Words of a paragraph: split at blanks, several blanks counting as one;
// TAB characters belong to the words.
std::vector<std::string> paragraphWords(std::string_view paragraph);

struct PlacedWord {
    double x = 0;
    double y = 0;  // top of the line
    std::string text;
};

struct TextPage {
    std::vector<PlacedWord> words;
};

// Width of a text in the layout unit.
using MeasureText = std::function<double(std::string_view)>;

// Lays out `text` in `frame` with lines `lineHeight` apart. A word that does
// not fit after x on its line starts the next line; each word is followed
// by one blank. A line that would reach below the bottom edge goes to the
// top of a new page, at every line end (also at the end of a paragraph).
// A word wider than the frame runs past the right edge on a line of its own.
// There is always at least one page.
std::vector<TextPage> layoutTextPages(std::string_view text, const PageFrame& frame,
                                      double lineHeight, const MeasureText& width);

}  // namespace kuv
