// The ADRA and FD8-Quinn contributing-area drivers. Their routing is not
// part of this version: the dialog keeps both options disabled, and a run
// that asks for their area is refused before any area is computed.

#include "host/host.h"
#include "hydrology/flow_routing.h"

namespace kuv {

bool FlowRouting::catchArea_ADRA(BorderedGrid&, BorderedGrid&, const std::filesystem::path&,
                                 BorderedGrid&) {
    host().message(MessageIcon::Exclamation, flowtext::kErrorTitle, flowtext::kNotAvailable);
    return false;
}

bool FlowRouting::catchArea_Quinn(BorderedGrid&, BorderedGrid&, const std::filesystem::path&,
                                  BorderedGrid&) {
    host().message(MessageIcon::Exclamation, flowtext::kErrorTitle, flowtext::kNotAvailable);
    return false;
}

}  // namespace kuv
