/*
 * Edits a table of colours from typed text and reads and writes it as a palette file. Text becomes
 * a row or a byte through the typed functions, and each command converts all its boxes before it
 * touches the table, so a refusal changes nothing. Reading a file likewise parses into a separate
 * palette and moves it in only once accepted. Row access is not range-checked, so rows must be
 * limited first, as typedRow does.
 */
#include "display/palette_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/input_file.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

// A negative n gives an empty table; earlier colours are dropped even when the count stays the
// same, which clearPalette relies on.
void PaletteTable::rebuild(int n) {
    colours.rgb.assign(static_cast<std::size_t>(std::max(n, 0)), {255, 255, 255});
}

// Red 10, green 20, blue 30 give 10 + 5120 + 1966080 = 1971210. The largest result, 16777215, fits
// easily.
std::int32_t PaletteTable::colourValue(int r) const {
    const auto& c = row(r);
    return c[0] + 256 * c[1] + 65536 * c[2];
}

// The masks pick out bits 0-7, 8-15 and 16-23, so 1971210 gives 10, 20, 30 again. The top byte is
// ignored, and the unsigned copy makes negative values well defined: -1 gives white.
void PaletteTable::setColourValue(int r, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    row(r) = {static_cast<std::uint8_t>(v & 255u), static_cast<std::uint8_t>((v & 65280u) / 256u),
              static_cast<std::uint8_t>((v & 16711680u) / 65536u)};
}

std::optional<std::int32_t> typedWholeNumber(std::string_view text) {
    std::optional<double> x = parseNumber(text);
    // NaN would pass both range comparisons below and reach the integer cast, so it is stopped
    // here.
    if (!x || !std::isfinite(*x)) return std::nullopt;
    const double r = roundHalfEven(*x);
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

std::optional<int> typedColourCount(std::string_view text) {
    std::optional<std::int32_t> n = typedWholeNumber(text);
    if (!n || *n < 1 || *n > kMaxPaletteColours) return std::nullopt;
    return *n;
}

std::optional<int> typedRow(std::string_view text, int n) {
    std::optional<std::int32_t> r = typedWholeNumber(text);
    // An empty table has no row to limit to, and clamp needs its upper bound not below its lower
    // one. In a table of 256 rows, 300 becomes 255 and -5 becomes 0.
    if (!r || n < 1) return std::nullopt;
    return std::clamp<int>(*r, 0, n - 1);
}

std::optional<std::uint8_t> typedChannel(std::string_view text) {
    std::optional<double> x = parseNumber(text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    const double r = roundHalfEven(*x);
    // The range is tested after rounding, and channels are refused rather than limited: 255.4 is
    // taken as 255, but 255.5 rounds to 256 and is refused.
    if (r < 0.0 || r > 255.0) return std::nullopt;
    return static_cast<std::uint8_t>(r);
}

int rowUnderPointer(double x, double width, int n) {
    if (n < 1) return 0;
    if (!(width > 0.0)) return 0;
    // With x = 50, width 200 and 10 rows this is floor(2.5), row 2.
    const double r = std::floor(x * static_cast<double>(n) / width);
    // The negated test also catches NaN. Both limits are applied before the cast, so a far-off
    // pointer cannot overflow the int; x equal to width gives n and ends up in the last row.
    if (!(r >= 0.0)) return 0;
    if (r > static_cast<double>(n - 1)) return n - 1;
    return static_cast<int>(r);
}

namespace {

void tell(const char* text) {
    host().message(MessageIcon::None, "", text);
}

bool anyEmpty(std::initializer_list<std::string_view> boxes) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [](std::string_view b) { return trimmed(std::string(b)).empty(); });
}

}  // namespace

std::optional<int> colourCountCommand(std::string_view text) {
    std::optional<int> n = typedColourCount(text);
    if (!n) tell(kInvalidColourCount);
    return n;
}

bool setColourCommand(PaletteTable& t, std::string_view row, std::string_view red,
                      std::string_view green, std::string_view blue) {
    if (anyEmpty({row, red, green, blue})) {
        tell(kSetNeedsValues);
        return false;
    }
    // A row number beyond the table is not refused but sets the nearest end row.
    std::optional<int> r = typedRow(row, t.count());
    std::optional<std::uint8_t> cr = typedChannel(red), cg = typedChannel(green),
                                cb = typedChannel(blue);
    if (!r || !cr || !cg || !cb) {
        tell(kSetNeedsValues);
        return false;
    }
    t.row(*r) = {*cr, *cg, *cb};
    return true;
}

void blendRows(PaletteTable& t, int a, int b) {
    if (b < a) std::swap(a, b);
    // Equal rows would make the step below divide by zero.
    if (a == b) return;
    const auto first = t.row(a), last = t.row(b);
    double step[3];
    for (int c = 0; c < 3; ++c)
        step[c] = (static_cast<double>(last[c]) - static_cast<double>(first[c])) /
                  static_cast<double>(b - a);
    for (int i = a; i <= b; ++i) {
        const int k = i - a;
        for (int c = 0; c < 3; ++c) {
            // Each value is worked out from the first row, so rounding errors do not add up. From
            // 0 to 10 over rows 0 to 4 the step is 2.5, giving 0, 2, 5, 8, 10.
            const double v = roundHalfEven(static_cast<double>(first[c]) + k * step[c]);
            t.row(i)[static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
}

bool blendCommand(PaletteTable& t, std::string_view from, std::string_view to) {
    // Both stay without a value when a box is empty, so empty and non-numeric boxes meet in the
    // one refusal below.
    std::optional<int> a, b;
    if (!anyEmpty({from, to})) {
        a = typedRow(from, t.count());
        b = typedRow(to, t.count());
    }
    if (!a || !b) {
        tell(kInvalidColourSelection);
        return false;
    }
    blendRows(t, *a, *b);
    return true;
}

bool copyCommand(PaletteTable& t, std::string_view row, std::string_view from,
                 std::string_view to) {
    std::optional<int> r, a, b;
    if (!anyEmpty({row, from, to})) {
        r = typedRow(row, t.count());
        a = typedRow(from, t.count());
        b = typedRow(to, t.count());
    }
    if (!r || !a || !b) {
        tell(kInvalidColourSelection);
        return false;
    }
    // Without the swap, From 9 and To 3 would leave the loop nothing to do.
    if (*b < *a) std::swap(a, b);
    const auto source = t.row(*r);
    for (int i = *a; i <= *b; ++i) t.row(i) = source;
    return true;
}

void clearPalette(PaletteTable& t) {
    t.rebuild(t.count());
}

void inversePalette(PaletteTable& t) {
    for (auto& c : t.colours.rgb)
        for (auto& v : c) v = static_cast<std::uint8_t>(255 - v);
}

void reversePalette(PaletteTable& t) {
    std::reverse(t.colours.rgb.begin(), t.colours.rgb.end());
}

std::string paletteFileText(const PaletteTable& t) {
    std::string text;
    // The longest line, three 3-digit numbers with two tabs and CR LF, takes 13 bytes, so the text
    // never outgrows this.
    text.reserve(static_cast<std::size_t>(t.count()) * 14);
    for (const auto& c : t.colours.rgb) {
        text += std::to_string(c[0]);
        text += '\t';
        text += std::to_string(c[1]);
        text += '\t';
        text += std::to_string(c[2]);
        text += "\r\n";
    }
    return text;
}

PaletteFileRead readPaletteFile(const fs::path& path, PaletteTable& t) {
    PaletteFileRead result;
    const std::optional<std::string> text = readInputFile(path);
    if (!text) {
        host().message(MessageIcon::Exclamation, kTitleError, kPaletteNotFound);
        return result;
    }
    PaletteColours parsed;
    int lines = 0;
    const int complete = parsePaletteText(*text, parsed, lines);
    // Acceptance goes by the number of lines, not the complete ones. Ten lines with the fifth
    // malformed give complete = 4, yet all ten rows are taken and only result.complete is false. A
    // single line is enough, where createPalette wants two complete ones.
    if (lines < 1) {
        host().message(MessageIcon::Exclamation, kTitleError, kPaletteHoldsNoColours);
        return result;
    }
    if (lines > kMaxPaletteColours) {
        host().message(MessageIcon::Exclamation, kTitleError, kPaletteTooManyColours);
        return result;
    }
    t.colours = std::move(parsed);
    result.ok = true;
    result.complete = complete == lines;
    return result;
}

bool writePaletteFile(const fs::path& path, const PaletteTable& t) {
    if (writeTextFileAtomically(path, paletteFileText(t))) return true;
    host().message(MessageIcon::Exclamation, kTitleError,
                   "The palette file " + path.string() + " could not be written.");
    return false;
}

std::string paletteNameOf(const fs::path& path) {
    std::string name = path.filename().string();
    // "p.plt" gives "p"; a name of four characters or fewer, such as ".plt", has nothing left and
    // gives an empty text.
    if (name.size() <= 4) return {};
    return name.substr(0, name.size() - 4);
}

}  // namespace kuv
