#include "depressions/runoff_tracker.h"

#include <algorithm>
#include <bit>

#include "depressions/outlet_ids.h"
#include "raster/number_text.h"

namespace kuv::drt {

namespace {

bool notNested(const DifLine& d) {
    return d.nestedIn.kind == DifLink::Kind::NotApplicable;
}

}  // namespace

RunoffReport trackRunoff(const std::vector<DifLine>& matrixDepressInfo,
                         const std::vector<PrecipStep>& matPrecip, double timeStep,
                         std::int32_t outletId) {
    const std::vector<DifLine>& rows = matrixDepressInfo;
    const std::size_t size = rows.size();
    RunoffReport report;
    report.outletId = outletId;

    // The depressions draining straight into each one, in ascending id.
    std::vector<std::int32_t> receiver(size, 0);
    std::vector<std::int32_t> firstChild(size, 0), nextSibling(size, 0), lastChild(size, 0);
    for (std::size_t k = 1; k < size; ++k) {
        const std::int32_t j = linkedRow(rows[k].drainsTo, size);
        receiver[k] = j;
        if (!j) continue;
        if (lastChild[j])
            nextSibling[lastChild[j]] = static_cast<std::int32_t>(k);
        else
            firstChild[j] = static_cast<std::int32_t>(k);
        lastChild[j] = static_cast<std::int32_t>(k);
    }
    // Breadth first from the outlet, each depression listed once.
    std::vector<std::uint8_t> listed(size, 0);
    report.connectedDepressions.push_back(outletId);
    listed[outletId] = 1;
    report.totalConnectedArea = rows[outletId].watershedArea;
    for (std::size_t e = 0; e < report.connectedDepressions.size(); ++e)
        for (std::int32_t k = firstChild[report.connectedDepressions[e]]; k; k = nextSibling[k]) {
            if (listed[k]) continue;
            listed[k] = 1;
            report.connectedDepressions.push_back(k);
            report.totalConnectedArea += rows[k].watershedArea;
        }

    // Only some depressions can still change the report: the outlet (its
    // outflow), the interior depressions not yet entered in the inundation
    // sequence (their entry), and every non-nested depression that spills
    // into one of those, directly or down a chain. A depression's balance
    // depends on its own rain and on what spills into it, so the passes
    // restricted to that set, which holds everything upstream of its
    // members, give its members the balances, spills and entries of the
    // passes over every depression, in the same order. The set only
    // shrinks: a depression leaves it when it is entered and nothing it
    // spills into is still in the set, and its upstream follows.
    std::vector<std::uint8_t> open(size, 0), watched(size, 0), live(size, 0);
    for (std::size_t k = 1; k < size; ++k) {
        open[k] = notNested(rows[k]);
        watched[k] = rows[k].edgeType == EdgeType::Interior;
    }
    const auto hasReason = [&](std::size_t k) {
        return watched[k] || static_cast<std::int32_t>(k) == outletId;
    };
    std::vector<std::int32_t> stack;
    const auto upstream = [&](std::int32_t k) {  // adds what drains into k
        stack.push_back(k);
        while (!stack.empty()) {
            const std::int32_t j = stack.back();
            stack.pop_back();
            for (std::int32_t c = firstChild[j]; c; c = nextSibling[c])
                if (open[c] && !live[c]) {
                    live[c] = 1;
                    stack.push_back(c);
                }
        }
    };
    for (std::size_t k = 1; k < size; ++k)
        if (hasReason(k) && !live[k]) {
            live[k] = 1;
            upstream(static_cast<std::int32_t>(k));
        }
    std::size_t dropped = 0;  // depressions left the set since the slots were laid out
    const auto leave = [&](std::int32_t k) {
        if (hasReason(static_cast<std::size_t>(k))) return;
        if (open[k] && receiver[k] && live[receiver[k]]) return;
        live[k] = 0;
        ++dropped;
        stack.push_back(k);
        while (!stack.empty()) {
            const std::int32_t j = stack.back();
            stack.pop_back();
            for (std::int32_t c = firstChild[j]; c; c = nextSibling[c])
                if (live[c] && open[c] && !hasReason(static_cast<std::size_t>(c))) {
                    live[c] = 0;
                    ++dropped;
                    stack.push_back(c);
                }
        }
    };

    // The set's depressions in ascending id, in flat arrays ("slots"): the
    // balance, the rain's catchment area (0 for a nested depression, whose
    // balance the rain sets to 0 instead), the receiving slot (-1 when the
    // water leaves the set), the id and two flags. Laid out again when a
    // quarter of the slots have left the set; until then the slots that
    // left are stepped as before, which changes nothing of the others.
    constexpr std::uint8_t kOpen = 1, kWatched = 2;
    std::vector<double> balance, rain;
    std::vector<std::int32_t> recv, id, slotOf(size, -1);
    std::vector<std::int32_t> nestedSlots, watchedSlots;  // ascending
    std::vector<std::uint8_t> flags;
    std::int32_t outletSlot = -1;
    const auto layOut = [&](bool first) {
        std::vector<double> keptBalance;
        std::vector<std::int32_t> keptId;
        for (std::size_t s = 0; s < id.size(); ++s)
            if (live[id[s]]) {
                keptId.push_back(id[s]);
                keptBalance.push_back(balance[s]);
            }
        if (first)
            for (std::size_t k = 1; k < size; ++k)
                if (live[k]) {
                    keptId.push_back(static_cast<std::int32_t>(k));
                    keptBalance.push_back(open[k] ? -rows[k].depressionVolume : 0.0);
                }
        for (const std::int32_t k : id) slotOf[k] = -1;
        const std::size_t m = keptId.size();
        for (std::size_t s = 0; s < m; ++s) slotOf[keptId[s]] = static_cast<std::int32_t>(s);
        id = std::move(keptId);
        balance = std::move(keptBalance);
        rain.assign(m, 0.0);
        recv.assign(m, -1);
        flags.assign(m, 0);
        nestedSlots.clear();
        watchedSlots.clear();
        for (std::size_t s = 0; s < m; ++s) {
            const std::int32_t k = id[s];
            const auto slot = static_cast<std::int32_t>(s);
            if (open[k])
                rain[s] = rows[k].watershedArea;
            else
                nestedSlots.push_back(slot);
            if (open[k] && watched[k]) watchedSlots.push_back(slot);
            flags[s] =
                static_cast<std::uint8_t>((open[k] ? kOpen : 0) | (watched[k] ? kWatched : 0));
            if (receiver[k]) recv[s] = slotOf[receiver[k]];
        }
        outletSlot = slotOf[outletId];
        dropped = 0;
    };
    layOut(true);

    double cumulativePrecip = 0, depStorage = 0;
    const auto fullTest = [&](std::size_t s) {
        const std::int32_t d = id[s];
        watched[d] = 0;
        flags[s] &= static_cast<std::uint8_t>(~kWatched);
        const double ca = rows[d].watershedArea;
        report.inundationSequence.push_back(
            {d, cumulativePrecip, ca != 0 ? rows[d].depressionVolume / ca : 0.0});
        leave(d);
    };

    // The spill passes after the first: one bit a slot for this pass and
    // one for the next. A pass takes its slots in ascending id; a receiver
    // of higher id joins this pass (its bit lies ahead of the scan), one of
    // lower id the next.
    std::vector<std::uint64_t> thisPass, nextPass;
    const auto mark = [](std::vector<std::uint64_t>& bits, std::size_t k) {
        std::uint64_t& w = bits[k >> 6];
        const std::uint64_t b = std::uint64_t{1} << (k & 63);
        const bool fresh = !(w & b);
        w |= b;
        return fresh;
    };
    report.steps.reserve(matPrecip.size());
    for (const PrecipStep& step : matPrecip) {
        const double p = step.depth;
        cumulativePrecip += p;
        StepResult line;
        line.time = step.time;
        line.depth = p;
        if (p != 0) {
            const std::size_t m = id.size();
            double* const b = balance.data();
            const double* const r = rain.data();
            const std::uint8_t* const f = flags.data();
            const std::int32_t* const to = recv.data();
            double out = 0;
            // The rain on the non-nested depressions, balance 0 on the
            // nested ones, then the full test of the non-nested ones in
            // ascending id.
            for (std::size_t s = 0; s < m; ++s) b[s] += p * r[s];
            for (const std::int32_t s : nestedSlots) b[s] = 0.0;
            std::size_t kept = 0;
            for (const std::int32_t s : watchedSlots) {
                if (!(f[s] & kWatched)) continue;
                if (b[s] >= 0)
                    fullTest(static_cast<std::size_t>(s));
                else
                    watchedSlots[kept++] = s;
            }
            watchedSlots.resize(kept);
            const std::size_t words = (m + 63) / 64;
            thisPass.assign(words, 0);
            nextPass.assign(words, 0);
            // The first pass visits every slot: a receiver of higher id is
            // reached by the scan itself, one of lower id waits for the
            // next pass.
            bool pending = false;
            for (std::size_t s = 0; s < m; ++s) {
                const double e = b[s];
                if (!(e > 0) || !(f[s] & kOpen)) continue;
                if (static_cast<std::int32_t>(s) == outletSlot) out += e;
                b[s] = 0;
                const std::int32_t j = to[s];
                if (j < 0) continue;
                const std::size_t js = static_cast<std::size_t>(j);
                b[js] += e;
                if ((f[js] & kWatched) && b[js] >= 0) fullTest(js);
                if (js <= s && b[js] > 0 && (f[js] & kOpen)) pending |= mark(thisPass, js);
            }
            // Links form no cycle through spilling depressions, so the
            // passes end within n; the bound only guards a broken table.
            for (std::size_t pass = 1; pending && pass <= size; ++pass) {
                pending = false;
                for (std::size_t w = 0; w < words; ++w) {
                    while (thisPass[w]) {
                        const int bit = std::countr_zero(thisPass[w]);
                        thisPass[w] &= thisPass[w] - 1;
                        const std::size_t s = (w << 6) + static_cast<std::size_t>(bit);
                        const double e = b[s];
                        if (!(e > 0) || !(f[s] & kOpen)) continue;
                        if (static_cast<std::int32_t>(s) == outletSlot) out += e;
                        b[s] = 0;
                        const std::int32_t j = to[s];
                        if (j < 0) continue;
                        const std::size_t js = static_cast<std::size_t>(j);
                        b[js] += e;
                        if ((f[js] & kWatched) && b[js] >= 0) fullTest(js);
                        if (!(b[js] > 0) || !(f[js] & kOpen)) continue;
                        if (js > s)
                            mark(thisPass, js);
                        else
                            pending |= mark(nextPass, js);
                    }
                }
                thisPass.swap(nextPass);
            }
            line.q = out / timeStep;
            line.qWithoutDeps = report.totalConnectedArea * p / timeStep;
            line.effCA = out / p;
            depStorage += report.totalConnectedArea * p - out;
            if (dropped * 4 > id.size()) layOut(false);
        }
        line.depStorage = depStorage;
        report.steps.push_back(line);
    }
    return report;
}

std::string runoffReportText(const RunoffReport& report) {
    std::string text = "Time\tPpt\tQ\tQ w/o Deps\tEff CA\tDep Storage\r\n";
    for (const StepResult& s : report.steps) {
        text += formatGeneral(s.time, 15);
        text += '\t';
        text += formatGeneral(s.depth, 15);
        text += '\t';
        text += formatFixed(s.q, 3);
        text += '\t';
        text += formatFixed(s.qWithoutDeps, 3);
        text += '\t';
        text += formatFixed(s.effCA, 2);
        text += '\t';
        text += formatFixed(s.depStorage, 2);
        text += "\r\n";
    }
    const std::string id = std::to_string(report.outletId);
    text += "\r\n\r\nTotal Area Connected To " + id + ": " +
            formatGeneral(report.totalConnectedArea, 15) + "\r\n";
    text += "\r\n\r\nNon-nested Depressions Connected To " + id + ": ";
    for (std::size_t k = 1; k < report.connectedDepressions.size(); ++k) {
        if (k > 1) text += ", ";
        text += std::to_string(report.connectedDepressions[k]);
    }
    text += "\r\n\r\n\r\nInundation Sequence\r\nDep:\tInundation Depth:\tVol./CA\r\n";
    for (const InundationEntry& e : report.inundationSequence) {
        text += std::to_string(e.id);
        text += '\t';
        text += formatFixed(e.cumulativePrecip, 4);
        text += '\t';
        text += formatFixed(e.volumeOverArea, 4);
        text += "\r\n";
    }
    return text;
}

}  // namespace kuv::drt
