/*
 * Fixes flats in three steps: mark the cells, spread the marks until a scan changes nothing, then
 * raise matrixB, while Z receives only the absorption lowerings.
 */
#include "conditioning/flat_fixing.h"

#include "conditioning/flat_scan.h"

namespace kuv {

void fixFlatCells(BorderedGrid& matrixB, BorderedGrid& Z, float flatIncrement,
                  const ProgressFn& progress) {
    if (matrixB.cols() <= 0 || matrixB.rows() <= 0) return;
    const FlatScanRules rules = FlatScanRules::fillFixing(flatIncrement);
    // Outlets start at flatIncrement, not 0, because these rules pass on only marks above 0.
    BorderedGrid marks = markFlatCells(matrixB, flatIncrement, rules.unreached);
    FlatScanner(marks, matrixB, &Z, flatIncrement, rules, progress).scanUntilStable();
    raiseByCodes(matrixB, marks);
}

}  // namespace kuv
