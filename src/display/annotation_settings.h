#pragma once
// What the scale-bar and grid properties dialogs write into an image
// window's state, checked first. Messages appear in a box with an OK
// button, no icon and the application's title.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "display/image_window_state.h"

namespace kuv {

// The unit captions of the scale bar, in list order.
inline constexpr const char* kScaleBarUnits[4] = {"meters", "kilometers", "miles", "degrees"};

// The scale-bar dialog's entries as typed; corner 1 top left, 2 top right,
// 3 bottom left, 4 bottom right.
struct ScaleBarEntries {
    std::string length = "1000";
    std::string divisions = "2";
    std::string units = "meters";
    int corner = 4;
};

// The entries a window's scale-bar fields give the dialog when it opens:
// the stored length and divisions (else "1000" and "2"), the stored units
// when they are one of kScaleBarUnits (else "meters"), the stored corner
// (anything but "1".."3" is bottom right).
ScaleBarEntries scaleBarEntriesOf(const ImageWindowState& st);

// The divisions box as a 16-bit whole number, halves to even, at least 1;
// no value for text that is no number or lies outside the 16-bit range.
std::optional<int> scaleBarDivisions(std::string_view text);

// Checks the entries and writes them: a length that is not a number above
// 0 gives "Inappropriate scale bar length"; the divisions are checked next
// ("Inappropriate number of divsions", the count then 1). After a refused
// length nothing is written and the result is false. Otherwise the four
// fields are written (the length as typed) and chkScalebar becomes 1.
bool applyScaleBarEntries(const ScaleBarEntries& e, ImageWindowState& st);

// The grid dialog's entries as typed and the sample's colour value.
struct GridEntries {
    std::string spacing = "1000";
    std::string originX = "0";
    std::string originY = "0";
    std::int32_t colour = 0;
};

// Checks the entries in the order spacing ("Inappropriate grid spacing":
// not a number above 0), origin X ("Inappropriate X origin") and origin Y
// ("Inappropriate Y origin"), one message for each. With any refused,
// nothing is written and the result is false; otherwise the spacing and
// origin fields take the texts as typed, the colour field its decimal
// text, and chkHS's tag becomes "1".
bool applyGridEntries(const GridEntries& e, ImageWindowState& st);

}  // namespace kuv
