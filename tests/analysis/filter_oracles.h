#pragma once
// The kernels as the filter frame describes them, one cell at a time and
// one window cell after another, for comparison with the library's forms.

#include "analysis/filter_kernels.h"

namespace kuv::test::plain {

BorderedGrid meanFilter(const BorderedGrid& in, const FilterWindow& w,
                        const FilterProgress& p = {});
BorderedGrid numZeroValues(const BorderedGrid& in, const FilterWindow& w,
                           const FilterProgress& p = {});
BorderedGrid highPass(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p = {});
BorderedGrid minFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p = {});
BorderedGrid maxFilter(const BorderedGrid& in, const FilterWindow& w, const FilterProgress& p = {});
BorderedGrid modeFilter(const BorderedGrid& in, const FilterWindow& w,
                        const FilterProgress& p = {});
BorderedGrid medianFilter(const BorderedGrid& in, const FilterWindow& w,
                          const FilterProgress& p = {});
BorderedGrid diversityFilter(const BorderedGrid& in, const FilterWindow& w,
                             const FilterProgress& p = {});
BorderedGrid percentileFilter(const BorderedGrid& in, const FilterWindow& w,
                              const FilterProgress& p = {});
BorderedGrid gaussianWindowFilter(const BorderedGrid& in, const FilterWindow& w,
                                  const FilterProgress& p = {});

}  // namespace kuv::test::plain
