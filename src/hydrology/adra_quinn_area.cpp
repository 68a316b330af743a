// The ADRA and FD8-Quinn contributing-area drivers. Their routing is not
// part of this version: the dialog keeps both options disabled, and a run
// that asks for their area is refused before any area is computed.

#include "hydrology/flow_routing.h"
#include "raster/tool_input.h"

namespace kuv {

bool catchArea_ADRA(RoutingContext&, const BorderedGrid&, const std::filesystem::path&) {
    return refuse(kTitleError, flowtext::kNotAvailable);
}

bool catchArea_Quinn(RoutingContext&, const BorderedGrid&, const std::filesystem::path&) {
    return refuse(kTitleError, flowtext::kNotAvailable);
}

}  // namespace kuv
