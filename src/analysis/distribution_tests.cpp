#include "analysis/distribution_tests.h"

#include <cmath>

#include "raster/number_text.h"
#include "raster/rounding.h"

namespace kuv {

namespace {

constexpr const char* kLineEnd = "\r\n";

// The two sorted samples walked in merged order: next() gives the sample
// (0 or 1) and the index of the following entry, sample 1 first on equal
// values.
class MergeCursor {
  public:
    MergeCursor(const Sample& a, const Sample& b) : s_{&a, &b} {}
    bool done() const { return p_[0] >= s_[0]->size() && p_[1] >= s_[1]->size(); }
    int nextSample() const {
        if (p_[1] >= s_[1]->size()) return 0;
        if (p_[0] >= s_[0]->size()) return 1;
        return s_[0]->values[p_[0]] <= s_[1]->values[p_[1]] ? 0 : 1;
    }
    std::size_t take(int s) { return p_[s]++; }
    // The index of the next entry of sample s still ahead.
    std::size_t ahead(int s) const { return p_[s]; }

  private:
    const Sample* s_[2];
    std::size_t p_[2] = {0, 0};
};

std::string fixedDecimals(double value, int decimals) {
    return formatDouble(roundToDecimals(value, decimals));
}

}  // namespace

std::string reportRule() {
    return std::string(76, '-');
}

KsResult kolmogorovSmirnov(const Sample& sample1, const Sample& sample2) {
    const Sample* s[2] = {&sample1, &sample2};
    KsResult r;
    float lastF[2] = {-99.0f, -99.0f};
    std::size_t lastIdx[2] = {0, 0};
    float fOwn = 0.0f, fOther = 0.0f;
    MergeCursor cursor(sample1, sample2);
    while (!cursor.done()) {
        const int own = cursor.nextSample();
        const int other = 1 - own;
        const std::size_t idx = cursor.take(own);
        const float v = s[own]->values[idx];
        fOwn = s[own]->cumulative[idx];
        if (fOwn > lastF[own]) {
            lastF[own] = fOwn;
            lastIdx[own] = idx;
            const Sample& o = *s[other];
            if (v < o.min()) {
                fOther = 0.0f;
            } else if (v == o.min()) {
                fOther = o.cumulative[0];
            } else if (v >= o.max()) {
                fOther = 1.0f;
            } else {
                // Between two of the other sample's values: the lower is its
                // last evaluated entry, the upper its next entry ahead.
                const std::size_t lo = lastIdx[other];
                const std::size_t hi = cursor.ahead(other);
                const float lower = o.values[lo], upper = o.values[hi];
                const float fLo = o.cumulative[lo], fHi = o.cumulative[hi];
                fOther = fLo + (fHi - fLo) * (v - lower) / (upper - lower);
            }
        }
        const float d = std::fabs(fOwn - fOther);
        if (r.dMax < d) {
            r.dMax = d;
            r.occurredAt = v;
        }
    }
    const double n1 = static_cast<double>(sample1.size());
    const double n2 = static_cast<double>(sample2.size());
    r.n = static_cast<std::int64_t>(sample1.size() + sample2.size());
    r.z = (static_cast<double>(r.dMax) / std::sqrt((n1 + n2) / (n1 * n2)) - 0.5074) / 0.4364;
    r.p = twoTailedProbability(r.z);
    return r;
}

std::string ksReportBlock(const KsResult& result) {
    std::string out = reportRule() + kLineEnd;
    out += "Kolmogorov-Smirnov Two-Sample Test";
    out += kLineEnd;
    out += "Dmax: \t\t" + fixedDecimals(result.dMax, 4) + kLineEnd;
    out += "Occurred at: \t" + formatSingle(result.occurredAt) + kLineEnd;
    out += "N: \t\t" + std::to_string(result.n) + kLineEnd;
    if (result.p < 1.0)
        out += "Sig.: \t\t" + fixedDecimals(result.p, 4) + kLineEnd;
    else
        out += std::string("sig.:\t\t.999") + kLineEnd;
    return out;
}

MwResult mannWhitney(const Sample& sample1, const Sample& sample2) {
    const Sample* s[2] = {&sample1, &sample2};
    MwResult r;
    double rankSums[2] = {0.0, 0.0};
    std::size_t position = 1;
    std::size_t p[2] = {0, 0};
    const std::size_t n[2] = {sample1.size(), sample2.size()};
    while (p[0] < n[0] || p[1] < n[1]) {
        // The next group of equal values: its members in sample 1, then in
        // sample 2, at consecutive merged positions.
        float v;
        if (p[1] >= n[1])
            v = s[0]->values[p[0]];
        else if (p[0] >= n[0])
            v = s[1]->values[p[1]];
        else
            v = std::fmin(s[0]->values[p[0]], s[1]->values[p[1]]);
        std::size_t count[2] = {0, 0};
        for (int k = 0; k < 2; ++k)
            while (p[k] + count[k] < n[k] && s[k]->values[p[k] + count[k]] == v) ++count[k];
        const std::size_t members = count[0] + count[1];
        double rank = static_cast<double>(position);
        if (members > 1) {
            double rankSum = 0.0;
            for (std::size_t j = 0; j < members; ++j) rankSum += static_cast<double>(position + j);
            rank = rankSum / static_cast<double>(members);
            r.ties += static_cast<std::int64_t>(members);
        }
        for (int k = 0; k < 2; ++k)
            for (std::size_t j = 0; j < count[k]; ++j) rankSums[k] += rank;
        p[0] += count[0];
        p[1] += count[1];
        position += members;
    }
    const double n1 = static_cast<double>(n[0]);
    const double n2 = static_cast<double>(n[1]);
    r.n = static_cast<std::int64_t>(n[0] + n[1]);
    r.r1 = rankSums[0];
    r.r2 = rankSums[1];
    r.meanRank1 = r.r1 / n1;
    r.meanRank2 = r.r2 / n2;
    const double u1 = n1 * n2 + n1 * (n1 + 1.0) / 2.0 - r.r1;
    const double u2 = n1 * n2 + n2 * (n2 + 1.0) / 2.0 - r.r2;
    r.u = u1 < u2 ? u1 : u2;
    const double meanU = n1 * n2 / 2.0;
    const double sdU = std::sqrt(n1 * n2 * (n1 + n2 + 1.0) / 12.0);
    r.zU = (meanU - r.u) / sdU;
    r.p = twoTailedProbability(r.zU);
    return r;
}

std::string mwReportBlock(const MwResult& result) {
    std::string out = reportRule() + kLineEnd;
    out += "Mann-Whitney U Test";
    out += kLineEnd;
    out += "N: \t\t" + std::to_string(result.n) + kLineEnd;
    out += "Ties: \t\t" + std::to_string(result.ties) + kLineEnd;
    out += "Mean Rank S1:\t" + fixedDecimals(result.meanRank1, 1) + kLineEnd;
    out += "Mean Rank S2:\t" + fixedDecimals(result.meanRank2, 1) + kLineEnd;
    out += "z(U): \t\t" + fixedDecimals(result.zU, 4) + kLineEnd;
    out += "Sig.: \t\t" + fixedDecimals(result.p, 4) + kLineEnd;
    return out;
}

}  // namespace kuv
