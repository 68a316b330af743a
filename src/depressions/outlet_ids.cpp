/*
 * Turns the outlet entry into a depression id and looks for drains-to links that run in a circle.
 * findSpillCycle follows the links through linkedRow, whose 0 means the water goes to no other
 * row, and spillCycleText words the ids it returns.
 */
#include "depressions/outlet_ids.h"

#include <cmath>
#include <limits>

#include "raster/number_text.h"

namespace kuv {

std::optional<std::int32_t> parseOutletId(const std::string& text) {
    const std::optional<double> v = parseNumber(text);
    // NaN would slip through the range test below, since its comparisons are false.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    // Rounding comes before the range test, so 2147483647.4 is accepted and 2147483647.5, which
    // rounds to 2147483648, is not. Zero and negative ids pass.
    const double r = roundHalfEven(*v);
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

std::int32_t linkedRow(const DifLink& link, std::size_t rows) {
    if (link.kind != DifLink::Kind::Number) return 0;
    const double v = link.value;
    // rows counts the unused row 0, so with 4 rows only 1 to 3 are accepted. The range is tested
    // first to keep the cast within what 64 bits hold; 2.5 then fails as it casts to 2.
    if (!(v >= 1) || v >= static_cast<double>(rows) ||
        v != static_cast<double>(static_cast<std::int64_t>(v)))
        return 0;
    return static_cast<std::int32_t>(v);
}

std::vector<std::int32_t> findSpillCycle(const std::vector<DifLine>& matrixDepressInfo) {
    const std::size_t n = matrixDepressInfo.size();
    // Every row has at most one link, so a walk from each unvisited row
    // either ends, meets a finished walk, or closes a cycle of its own.
    std::vector<std::uint8_t> state(n, 0);  // 0 new, 1 on the current walk, 2 done
    std::vector<std::int32_t> walk;
    for (std::size_t s = 1; s < n; ++s) {
        if (state[s]) continue;
        walk.clear();
        std::int32_t cur = static_cast<std::int32_t>(s);
        while (cur && state[cur] == 0) {
            state[cur] = 1;
            walk.push_back(cur);
            cur = linkedRow(matrixDepressInfo[cur].drainsTo, n);
        }
        // State 1 can only belong to this walk, as earlier ones were set to 2. With links 1 to 4,
        // 4 to 2 and 2 to 4, the walk is 1, 4, 2 and the cycle 4, 2, returned as 2, 4.
        if (cur && state[cur] == 1) {
            // A cycle: the walk from cur on.
            std::size_t at = 0;
            while (walk[at] != cur) ++at;
            std::vector<std::int32_t> cycle(walk.begin() + static_cast<std::ptrdiff_t>(at),
                                            walk.end());
            // One "N/A" row is enough; a cycle without any is passed over and the search goes on.
            bool open = false;
            for (std::int32_t id : cycle)
                open |= matrixDepressInfo[id].nestedIn.kind == DifLink::Kind::NotApplicable;
            if (open) {
                std::size_t low = 0;
                for (std::size_t k = 1; k < cycle.size(); ++k)
                    if (cycle[k] < cycle[low]) low = k;
                std::vector<std::int32_t> out(cycle.begin() + static_cast<std::ptrdiff_t>(low),
                                              cycle.end());
                out.insert(out.end(), cycle.begin(),
                           cycle.begin() + static_cast<std::ptrdiff_t>(low));
                return out;
            }
        }
        // Done only after the cycle test, which needs the 1s. Each row is thus walked once.
        for (std::int32_t id : walk) state[id] = 2;
    }
    return {};
}

std::string noDepressionText(std::int32_t id, const std::filesystem::path& infoFile) {
    return "There is no depression " + std::to_string(id) + " in " + infoFile.string() + ".";
}

std::string spillCycleText(const std::vector<std::int32_t>& cycle,
                           const std::filesystem::path& infoFile) {
    std::string ids;
    for (std::size_t k = 0; k < cycle.size(); ++k)
        ids += (k ? ", " : "") + std::to_string(cycle[k]);
    return "The drains-to links of depressions " + ids + " in " + infoFile.string() +
           " form a cycle, so their water would spill round it for ever.";
}

}  // namespace kuv
