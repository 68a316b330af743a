#pragma once
// The Fuzzy Membership tool's run procedure.

#include <functional>
#include <string>

#include "analysis/fuzzy_membership.h"

namespace kuv {

// What the Fuzzy Membership dialog's controls hold, as typed.
struct FuzzyMembershipOptions {
    std::string inputName;   // txtDEM
    std::string outputName;  // txtOutput
    FuzzyModel model = FuzzyModel::Both;
    bool percentages = false;  // optPercent
    std::string b1Text;        // txtLB(0)
    std::string d1Text;        // txtLB(1)
    std::string b2Text;        // txtUB(0)
    std::string d2Text;        // txtUB(1)
};

// Refuses blank names, a missing input, a boundary box the model needs that
// holds no number ("Invalid boundary condition.") and b1 > b2 under both
// boundaries, each leaving the dialog as it was; calls `onAccepted`; reads
// the input as stored, grades every cell with progress per row and writes
// the grades (block mode) with the input's header lines. Negative widths
// are made positive. The status label is cleared on every path. True once
// the output is in place.
bool runFuzzyMembership(FuzzyMembershipOptions& options,
                        const std::function<void()>& onAccepted = {});

}  // namespace kuv
