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

// The drainage links as a tree: each depression's receiver (0 when its
// water leaves the table) and the depressions draining straight into each
// one, in ascending id, as lists of first child and next sibling (0 ends a
// list).
struct DrainageTree {
    std::vector<std::int32_t> receiver, firstChild, nextSibling;
};

DrainageTree drainageTree(const std::vector<DifLine>& rows) {
    const std::size_t size = rows.size();
    DrainageTree tree;
    tree.receiver.assign(size, 0);
    tree.firstChild.assign(size, 0);
    tree.nextSibling.assign(size, 0);
    std::vector<std::int32_t> lastChild(size, 0);
    for (std::size_t k = 1; k < size; ++k) {
        const std::int32_t j = linkedRow(rows[k].drainsTo, size);
        tree.receiver[k] = j;
        if (!j) continue;
        if (lastChild[j])
            tree.nextSibling[lastChild[j]] = static_cast<std::int32_t>(k);
        else
            tree.firstChild[j] = static_cast<std::int32_t>(k);
        lastChild[j] = static_cast<std::int32_t>(k);
    }
    return tree;
}

// The report's connected depressions: breadth first up the links from the
// outlet, each depression listed once, and their catchment areas summed in
// the order listed.
void listConnected(const std::vector<DifLine>& rows, const DrainageTree& tree,
                   std::int32_t outletId, RunoffReport& report) {
    std::vector<std::uint8_t> listed(rows.size(), 0);
    report.connectedDepressions.push_back(outletId);
    listed[outletId] = 1;
    report.totalConnectedArea = rows[outletId].watershedArea;
    for (std::size_t e = 0; e < report.connectedDepressions.size(); ++e)
        for (std::int32_t k = tree.firstChild[report.connectedDepressions[e]]; k;
             k = tree.nextSibling[k]) {
            if (listed[k]) continue;
            listed[k] = 1;
            report.connectedDepressions.push_back(k);
            report.totalConnectedArea += rows[k].watershedArea;
        }
}

// Only some depressions can still change the report: the outlet (its
// outflow), the interior depressions not yet entered in the inundation
// sequence (their entry), and every non-nested depression that spills into
// one of those, directly or down a chain. A depression's balance depends
// on its own rain and on what spills into it, so the passes restricted to
// that set, which holds everything upstream of its members, give its
// members the balances, spills and entries of the passes over every
// depression, in the same order. The set only shrinks: a depression leaves
// it when it is entered and nothing it spills into is still in the set,
// and its upstream follows.
class LiveSet {
  public:
    LiveSet(const std::vector<DifLine>& rows, const DrainageTree& tree, std::int32_t outletId)
        : open(rows.size(), 0),
          watched(rows.size(), 0),
          live(rows.size(), 0),
          tree_(tree),
          outletId_(outletId) {
        const std::size_t size = rows.size();
        for (std::size_t k = 1; k < size; ++k) {
            open[k] = notNested(rows[k]);
            watched[k] = rows[k].edgeType == EdgeType::Interior;
        }
        for (std::size_t k = 1; k < size; ++k)
            if (hasReason(k) && !live[k]) {
                live[k] = 1;
                addUpstream(static_cast<std::int32_t>(k));
            }
    }

    // Takes depression k out of the set once nothing keeps it there, and
    // its upstream with it; returns how many left.
    std::size_t leave(std::int32_t k) {
        if (hasReason(static_cast<std::size_t>(k))) return 0;
        const std::int32_t to = tree_.receiver[k];
        if (open[k] && to && live[to]) return 0;
        std::size_t left = 1;
        live[k] = 0;
        stack_.push_back(k);
        while (!stack_.empty()) {
            const std::int32_t j = stack_.back();
            stack_.pop_back();
            for (std::int32_t c = tree_.firstChild[j]; c; c = tree_.nextSibling[c])
                if (live[c] && open[c] && !hasReason(static_cast<std::size_t>(c))) {
                    live[c] = 0;
                    ++left;
                    stack_.push_back(c);
                }
        }
        return left;
    }

    std::vector<std::uint8_t> open;     // not nested
    std::vector<std::uint8_t> watched;  // interior and not yet entered
    std::vector<std::uint8_t> live;     // in the set

  private:
    bool hasReason(std::size_t k) const {
        return watched[k] || static_cast<std::int32_t>(k) == outletId_;
    }

    // Adds what drains into k, down every chain of non-nested depressions.
    void addUpstream(std::int32_t k) {
        stack_.push_back(k);
        while (!stack_.empty()) {
            const std::int32_t j = stack_.back();
            stack_.pop_back();
            for (std::int32_t c = tree_.firstChild[j]; c; c = tree_.nextSibling[c])
                if (open[c] && !live[c]) {
                    live[c] = 1;
                    stack_.push_back(c);
                }
        }
    }

    const DrainageTree& tree_;
    std::int32_t outletId_;
    std::vector<std::int32_t> stack_;
};

// Marks slot k in a pass's bits; true when it was not marked yet.
bool mark(std::vector<std::uint64_t>& bits, std::size_t k) {
    std::uint64_t& w = bits[k >> 6];
    const std::uint64_t b = std::uint64_t{1} << (k & 63);
    const bool fresh = !(w & b);
    w |= b;
    return fresh;
}

// The depressions of the live set stepped through the series, in flat
// arrays ("slots") in ascending id: the balance, the rain's catchment area
// (0 for a nested depression, whose balance the rain sets to 0 instead),
// the receiving slot (-1 when the water leaves the set), the id and two
// flags. Laid out again when a quarter of the slots have left the set;
// until then the slots that left are stepped as before, which changes
// nothing of the others.
class SpillSteps {
  public:
    SpillSteps(const std::vector<DifLine>& rows, const DrainageTree& tree, std::int32_t outletId,
               RunoffReport& report)
        : rows_(rows),
          tree_(tree),
          outletId_(outletId),
          report_(report),
          set_(rows, tree, outletId),
          slotOf_(rows.size(), -1) {
        layOut(true);
    }

    // A wet step of depth p, the cumulative depth with it: the rain, the
    // full tests, then the spill passes. Returns what the outlet spilled.
    // The three steps are kept out of line: inlined into one function with
    // the rest, their loops kept the arrays' pointers on the stack and the
    // run took a third more instructions.
    double wetStep(double p, double cumulativePrecip) {
        cumulativePrecip_ = cumulativePrecip;
        rainAndFullTests(p);
        const std::size_t words = (id_.size() + 63) / 64;
        thisPass_.assign(words, 0);
        nextPass_.assign(words, 0);
        double out = 0;
        const bool pending = firstSpillPass(out);
        laterSpillPasses(pending, out);
        if (dropped_ * 4 > id_.size()) layOut(false);
        return out;
    }

  private:
    static constexpr std::uint8_t kOpen = 1, kWatched = 2;

    // The slots of the set's depressions: those kept with their balances,
    // and at the first lay-out every depression of the set at minus its
    // volume (nested ones at 0).
    void layOut(bool first) {
        const std::size_t size = rows_.size();
        const std::vector<std::uint8_t>& live = set_.live;
        const std::vector<std::uint8_t>& open = set_.open;
        const std::vector<std::uint8_t>& watched = set_.watched;
        std::vector<double> keptBalance;
        std::vector<std::int32_t> keptId;
        for (std::size_t s = 0; s < id_.size(); ++s)
            if (live[id_[s]]) {
                keptId.push_back(id_[s]);
                keptBalance.push_back(balance_[s]);
            }
        if (first)
            for (std::size_t k = 1; k < size; ++k)
                if (live[k]) {
                    keptId.push_back(static_cast<std::int32_t>(k));
                    keptBalance.push_back(open[k] ? -rows_[k].depressionVolume : 0.0);
                }
        for (const std::int32_t k : id_) slotOf_[k] = -1;
        const std::size_t m = keptId.size();
        for (std::size_t s = 0; s < m; ++s) slotOf_[keptId[s]] = static_cast<std::int32_t>(s);
        id_ = std::move(keptId);
        balance_ = std::move(keptBalance);
        rain_.assign(m, 0.0);
        recv_.assign(m, -1);
        flags_.assign(m, 0);
        nestedSlots_.clear();
        watchedSlots_.clear();
        for (std::size_t s = 0; s < m; ++s) {
            const std::int32_t k = id_[s];
            const auto slot = static_cast<std::int32_t>(s);
            if (open[k])
                rain_[s] = rows_[k].watershedArea;
            else
                nestedSlots_.push_back(slot);
            if (open[k] && watched[k]) watchedSlots_.push_back(slot);
            flags_[s] =
                static_cast<std::uint8_t>((open[k] ? kOpen : 0) | (watched[k] ? kWatched : 0));
            if (tree_.receiver[k]) recv_[s] = slotOf_[tree_.receiver[k]];
        }
        outletSlot_ = slotOf_[outletId_];
        dropped_ = 0;
    }

    // Slot s has become full: its entry in the inundation sequence, and its
    // depression leaves the set if nothing else keeps it there.
    void fullTest(std::size_t s) {
        const std::int32_t d = id_[s];
        set_.watched[d] = 0;
        flags_[s] &= static_cast<std::uint8_t>(~kWatched);
        const double ca = rows_[d].watershedArea;
        report_.inundationSequence.push_back(
            {d, cumulativePrecip_, ca != 0 ? rows_[d].depressionVolume / ca : 0.0});
        dropped_ += set_.leave(d);
    }

    // The rain on the non-nested depressions, balance 0 on the nested
    // ones, then the full test of the non-nested ones in ascending id; the
    // watched slots that are not full yet stay listed.
    [[gnu::noinline]] void rainAndFullTests(double p) {
        const std::size_t m = id_.size();
        double* const b = balance_.data();
        const double* const r = rain_.data();
        const std::uint8_t* const f = flags_.data();
        for (std::size_t s = 0; s < m; ++s) b[s] += p * r[s];
        for (const std::int32_t s : nestedSlots_) b[s] = 0.0;
        std::size_t kept = 0;
        for (const std::int32_t s : watchedSlots_) {
            if (!(f[s] & kWatched)) continue;
            if (b[s] >= 0)
                fullTest(static_cast<std::size_t>(s));
            else
                watchedSlots_[kept++] = s;
        }
        watchedSlots_.resize(kept);
    }

    // The slots' arrays as a step's passes use them (no lay-out comes
    // during a step).
    struct SlotArrays {
        double* balance;
        const std::uint8_t* flags;
        const std::int32_t* receiver;
    };
    SlotArrays arrays() { return {balance_.data(), flags_.data(), recv_.data()}; }

    // Slot s spills `e`, what it holds beyond its storage, into its
    // receiver (the outlet's spills added to `out`), and the receiver gets
    // its full test. Returns the receiver when it now holds water to spill
    // in turn, otherwise -1.
    std::int32_t spill(const SlotArrays& a, std::size_t s, double e, double& out) {
        double* const b = a.balance;
        if (static_cast<std::int32_t>(s) == outletSlot_) out += e;
        b[s] = 0;
        const std::int32_t j = a.receiver[s];
        if (j < 0) return -1;
        const std::size_t js = static_cast<std::size_t>(j);
        b[js] += e;
        if ((a.flags[js] & kWatched) && b[js] >= 0) fullTest(js);
        return b[js] > 0 && (a.flags[js] & kOpen) ? j : -1;
    }

    // The first spill pass visits every slot: a receiver of higher id is
    // reached by the scan itself, one of lower id is marked for the next
    // pass. Adds the outlet's spills to `out`; true when a slot is marked.
    [[gnu::noinline]] bool firstSpillPass(double& out) {
        const std::size_t m = id_.size();
        const SlotArrays a = arrays();
        bool pending = false;
        for (std::size_t s = 0; s < m; ++s) {
            const double e = a.balance[s];
            if (!(e > 0) || !(a.flags[s] & kOpen)) continue;
            const std::int32_t j = spill(a, s, e, out);
            if (j >= 0 && static_cast<std::size_t>(j) <= s)
                pending |= mark(thisPass_, static_cast<std::size_t>(j));
        }
        return pending;
    }

    // The spill passes after the first, over the slots that received
    // water: one bit a slot for this pass and one for the next. A pass
    // takes its slots in ascending id; a receiver of higher id joins this
    // pass (its bit lies ahead of the scan), one of lower id the next.
    // Links form no cycle through spilling depressions, so the passes end
    // within n; the bound only guards a broken table.
    [[gnu::noinline]] void laterSpillPasses(bool pending, double& out) {
        const std::size_t words = thisPass_.size();
        const SlotArrays a = arrays();
        for (std::size_t pass = 1; pending && pass <= rows_.size(); ++pass) {
            pending = false;
            for (std::size_t w = 0; w < words; ++w) {
                while (thisPass_[w]) {
                    const int bit = std::countr_zero(thisPass_[w]);
                    thisPass_[w] &= thisPass_[w] - 1;
                    const std::size_t s = (w << 6) + static_cast<std::size_t>(bit);
                    const double e = a.balance[s];
                    if (!(e > 0) || !(a.flags[s] & kOpen)) continue;
                    const std::int32_t j = spill(a, s, e, out);
                    if (j < 0) continue;
                    const std::size_t js = static_cast<std::size_t>(j);
                    if (js > s)
                        mark(thisPass_, js);
                    else
                        pending |= mark(nextPass_, js);
                }
            }
            thisPass_.swap(nextPass_);
        }
    }

    const std::vector<DifLine>& rows_;
    const DrainageTree& tree_;
    std::int32_t outletId_;
    RunoffReport& report_;
    LiveSet set_;
    std::vector<double> balance_, rain_;
    std::vector<std::int32_t> recv_, id_, slotOf_;
    std::vector<std::int32_t> nestedSlots_, watchedSlots_;  // ascending
    std::vector<std::uint8_t> flags_;
    std::int32_t outletSlot_ = -1;
    std::size_t dropped_ = 0;  // depressions left the set since the slots were laid out
    double cumulativePrecip_ = 0;
    std::vector<std::uint64_t> thisPass_, nextPass_;
};

}  // namespace

RunoffReport trackRunoff(const std::vector<DifLine>& matrixDepressInfo,
                         const std::vector<PrecipStep>& matPrecip, double timeStep,
                         std::int32_t outletId) {
    const std::vector<DifLine>& rows = matrixDepressInfo;
    RunoffReport report;
    report.outletId = outletId;
    const DrainageTree tree = drainageTree(rows);
    listConnected(rows, tree, outletId, report);
    SpillSteps depressions(rows, tree, outletId, report);

    double cumulativePrecip = 0, depStorage = 0;
    report.steps.reserve(matPrecip.size());
    for (const PrecipStep& step : matPrecip) {
        const double p = step.depth;
        cumulativePrecip += p;
        StepResult line;
        line.time = step.time;
        line.depth = p;
        if (p != 0) {
            const double out = depressions.wetStep(p, cumulativePrecip);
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
