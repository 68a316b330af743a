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

    std::vector<double> balance(size, 0.0), area(size, 0.0);
    std::vector<std::uint8_t> open(size, 0), interior(size, 0), inundated(size, 0);
    for (std::size_t k = 1; k < size; ++k) {
        open[k] = notNested(rows[k]);
        interior[k] = rows[k].edgeType == EdgeType::Interior;
        area[k] = rows[k].watershedArea;
        balance[k] = open[k] ? -rows[k].depressionVolume : 0.0;
    }
    double cumulativePrecip = 0, depStorage = 0;
    const auto fullTest = [&](std::size_t d) {
        if (balance[d] >= 0 && !inundated[d] && interior[d]) {
            inundated[d] = 1;
            const double ca = rows[d].watershedArea;
            report.inundationSequence.push_back({static_cast<std::int32_t>(d), cumulativePrecip,
                                                 ca != 0 ? rows[d].depressionVolume / ca : 0.0});
        }
    };

    // The spill passes: one bit a depression for this pass and one for the
    // next. A pass takes its depressions in ascending id; a receiver of
    // higher id joins this pass (its bit lies ahead of the scan), one of
    // lower id the next.
    const std::size_t words = (size + 63) / 64;
    std::vector<std::uint64_t> thisPass(words, 0), nextPass(words, 0);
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
            double out = 0;
            bool pending = false;
            for (std::size_t k = 1; k < size; ++k) {
                if (!open[k]) {
                    balance[k] = 0;
                    continue;
                }
                balance[k] += p * area[k];
                fullTest(k);
                if (balance[k] > 0) pending |= mark(thisPass, k);
            }
            // Links form no cycle through spilling depressions, so the
            // passes end within n; the bound only guards a broken table.
            for (std::size_t pass = 0; pending && pass <= size; ++pass) {
                pending = false;
                for (std::size_t w = 0; w < words; ++w) {
                    while (thisPass[w]) {
                        const int bit = std::countr_zero(thisPass[w]);
                        thisPass[w] &= thisPass[w] - 1;
                        const std::size_t k = (w << 6) + static_cast<std::size_t>(bit);
                        if (!(balance[k] > 0) || !open[k]) continue;
                        const double e = balance[k];
                        if (static_cast<std::int32_t>(k) == outletId) out += e;
                        balance[k] = 0;
                        const std::size_t j = static_cast<std::size_t>(receiver[k]);
                        if (!j) continue;
                        balance[j] += e;
                        fullTest(j);
                        if (!(balance[j] > 0) || !open[j]) continue;
                        if (j > k)
                            mark(thisPass, j);
                        else
                            pending |= mark(nextPass, j);
                    }
                }
                thisPass.swap(nextPass);
            }
            std::fill(thisPass.begin(), thisPass.end(), 0);
            line.q = out / timeStep;
            line.qWithoutDeps = report.totalConnectedArea * p / timeStep;
            line.effCA = out / p;
            depStorage += report.totalConnectedArea * p - out;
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
