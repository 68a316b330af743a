// The area conversion's row rule compiled for AVX2, taken where the
// processor has it and the plain-path switch is off.

#include "hydrology/routing_engine_rows.h"

namespace kuv {

__attribute__((target("avx2"))) void areaOutputRowAvx2(float* row, int n, AreaOutputType type,
                                                       double g, double g2) {
    areaOutputRowRule(row, n, type, g, g2);
}

}  // namespace kuv
