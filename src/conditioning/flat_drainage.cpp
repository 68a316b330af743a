#include "conditioning/flat_drainage.h"

#include <string>

#include "conditioning/flat_scan.h"

namespace kuv {

void drainFlats(BorderedGrid& dem, float increment, const StepHooks& hooks) {
    if (dem.cols() <= 0 || dem.rows() <= 0) return;
    if (!(increment > 0.0f)) {
        // Codes grow from 0 by the increment, so none rises above 0: nothing
        // is absorbed or added and the DEM comes out as it went in. The scans
        // are skipped; with a negative increment a code could count down to
        // the unreached code -99 and they would never end.
        if (hooks.caption) hooks.caption("Running: Enforce Flat Drainage (Pass: 1)");
        return;
    }
    const FlatScanRules rules = FlatScanRules::drainage();
    BorderedGrid codes = markFlatCells(dem, 0.0f, rules.unreached);
    FlatScanner(codes, dem, nullptr, increment, rules, hooks.progress)
        .scanUntilStable([&](long pass) {
            if (hooks.caption)
                hooks.caption("Running: Enforce Flat Drainage (Pass: " + std::to_string(pass) +
                              ")");
        });
    raiseByCodes(dem, codes);
}

}  // namespace kuv
