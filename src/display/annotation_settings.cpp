/*
 * Moves scale-bar and grid settings between dialog entries and the window state's text fields.
 * scaleBarEntriesOf fills the entries from the state; the two apply functions validate typed
 * entries, report each problem through the host's message box, and write to the state after the
 * checks that can refuse have passed, so a refused entry leaves it unchanged.
 */
#include "display/annotation_settings.h"

#include <cmath>

#include "display/display_numbers.h"
#include "host/host.h"
#include "raster/number_text.h"

namespace kuv {

namespace {

void tell(const char* text) {
    host().message(MessageIcon::None, "", text);
}

// A single-precision number above 0.
bool positiveSingle(std::string_view text) {
    std::optional<float> v = display::parseSingle(text);
    return v && *v > 0.0f;
}

bool single(std::string_view text) {
    return display::parseSingle(text).has_value();
}

}  // namespace

ScaleBarEntries scaleBarEntriesOf(const ImageWindowState& st) {
    ScaleBarEntries e;
    if (!st.lblUnitsTag.empty()) e.length = st.lblUnitsTag;
    if (!st.lblZeroTag.empty()) e.divisions = st.lblZeroTag;
    // An exact match is needed; other text leaves the default units from ScaleBarEntries in place.
    for (const char* u : kScaleBarUnits)
        if (st.lblMaxTag == u) e.units = u;
    if (st.Line1Tag == "1")
        e.corner = 1;
    else if (st.Line1Tag == "2")
        e.corner = 2;
    else if (st.Line1Tag == "3")
        e.corner = 3;
    return e;
}

std::optional<int> scaleBarDivisions(std::string_view text) {
    std::optional<double> x = parseNumber(text);
    if (!x || !std::isfinite(*x)) return std::nullopt;
    const double r = roundHalfEven(*x);
    // Tested after rounding, so 32767.4 passes as 32767 while 32767.5 becomes 32768 and is
    // refused. Negative values within range are raised to 1.
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return r < 1.0 ? 1 : static_cast<int>(r);
}

bool applyScaleBarEntries(const ScaleBarEntries& e, ImageWindowState& st) {
    const bool lengthOk = positiveSingle(e.length);
    if (!lengthOk) tell("Inappropriate scale bar length");
    std::optional<int> divisions = scaleBarDivisions(e.divisions);
    if (!divisions) {
        tell("Inappropriate number of divsions");
        divisions = 1;
    }
    // Returning this late lets a bad length and a bad division count both be reported in one go.
    if (!lengthOk) return false;
    st.lblUnitsTag = e.length;
    // The rounded count is stored, not the typed text: "2.5" is kept as "2".
    st.lblZeroTag = std::to_string(*divisions);
    st.lblMaxTag = e.units;
    st.Line1Tag = std::to_string(e.corner >= 1 && e.corner <= 4 ? e.corner : 4);
    st.chkScalebar = 1;
    return true;
}

bool applyGridEntries(const GridEntries& e, ImageWindowState& st) {
    bool ok = true;
    if (!positiveSingle(e.spacing)) {
        tell("Inappropriate grid spacing");
        ok = false;
    }
    if (!single(e.originX)) {
        tell("Inappropriate X origin");
        ok = false;
    }
    if (!single(e.originY)) {
        tell("Inappropriate Y origin");
        ok = false;
    }
    if (!ok) return false;
    // The grid values live in tags named after other controls; chkScalebarTag holds the grid
    // spacing, separate from the chkScalebar flag that switches the bar on.
    st.chkScalebarTag = e.spacing;
    st.listFillTag = e.originX;
    st.listPointSizeTag = e.originY;
    st.listVisibleTag = std::to_string(e.colour);
    st.chkHSTag = "1";
    return true;
}

}  // namespace kuv
