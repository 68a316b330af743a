#pragma once
// The agreement statistics of a cross tabulation: chi-square over the shown
// rows and columns with its degrees of freedom, phi, V (phi squared divided
// by the smaller number of classes itself) and, when both images have as
// many classes, the kappa index overall and per class with either image as
// the reference. A value whose computation would divide by zero is written
// as "undefined".

#include <ostream>
#include <string>

#include "analysis/cross_tabulation.h"

namespace kuv {

// The statistics section, CR LF line ends. `rowDone` is called after each
// class of the chi-square pass and of the overall kappa pass.
void writeCrossTabStatistics(std::ostream& out, const CrossTable& table,
                             const CrossTabRowDone& rowDone = {});
std::string crossTabStatisticsText(const CrossTable& table);

}  // namespace kuv
