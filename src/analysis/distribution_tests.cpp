#include "analysis/distribution_tests.h"

#include <cmath>

#include "raster/number_text.h"
#include "raster/rounding.h"

namespace kuv {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string fixedDecimals(double value, int decimals) {
    return formatDouble(roundToDecimals(value, decimals));
}

}  // namespace

std::string reportRule() {
    return std::string(76, '-');
}

KsResult kolmogorovSmirnov(const Sample& sample1, const Sample& sample2) {
    // The two samples by number (0 and 1), walked in merged order by their
    // next indices p.
    const float* const value[2] = {sample1.values.data(), sample2.values.data()};
    const float* const share[2] = {sample1.cumulative.data(), sample2.cumulative.data()};
    const std::size_t n[2] = {sample1.size(), sample2.size()};
    const float minimum[2] = {sample1.min(), sample2.min()};
    const float maximum[2] = {sample1.max(), sample2.max()};
    KsResult r;
    float lastF[2] = {-99.0f, -99.0f};
    std::size_t lastIdx[2] = {0, 0};
    float fOwn = 0.0f, fOther = 0.0f;
    // The entry idx of sample `own` is the next in merged order; `ahead` is
    // the index of the other sample's next entry.
    auto step = [&](int own, std::size_t idx, std::size_t ahead) {
        const int other = 1 - own;
        const float v = value[own][idx];
        fOwn = share[own][idx];
        if (fOwn > lastF[own]) {
            lastF[own] = fOwn;
            lastIdx[own] = idx;
            if (v < minimum[other]) {
                fOther = 0.0f;
            } else if (v == minimum[other]) {
                fOther = share[other][0];
            } else if (v >= maximum[other]) {
                fOther = 1.0f;
            } else {
                // Between two of the other sample's values: the lower is its
                // last evaluated entry, the upper its next entry ahead.
                const std::size_t lo = lastIdx[other];
                const float lower = value[other][lo], upper = value[other][ahead];
                const float fLo = share[other][lo], fHi = share[other][ahead];
                fOther = fLo + (fHi - fLo) * (v - lower) / (upper - lower);
            }
        }
        const float d = std::fabs(fOwn - fOther);
        if (r.dMax < d) {
            r.dMax = d;
            r.occurredAt = v;
        }
    };
    // Sample 1 first on equal values. The choice and the next indices are
    // selected, not branched on, since the samples interleave at random.
    std::size_t p0 = 0, p1 = 0;
    while (p0 < n[0] && p1 < n[1]) {
        const bool second = value[1][p1] < value[0][p0];
        const std::size_t idx = second ? p1 : p0;
        p0 += second ? 0 : 1;
        p1 += second ? 1 : 0;
        step(second ? 1 : 0, idx, second ? p0 : p1);
    }
    for (; p0 < n[0]; ++p0) step(0, p0, p1);
    for (; p1 < n[1]; ++p1) step(1, p1, p0);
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
    // Ranks are halves of whole numbers. While N (N + 1) / 2, the sum of all
    // ranks, stays below 2^52, every partial rank sum is a half of a whole
    // number below 2^52 and so exact in double: adding a group's positions or
    // ranks one by one then gives the same bits as their closed forms, which
    // the scan takes instead.
    const bool exact = n[0] + n[1] <= (std::size_t{1} << 26);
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
            if (exact) {
                // The sum of the group's positions, a whole number the
                // one-by-one sum reaches exactly.
                rankSum = static_cast<double>((2 * position + members - 1) * members / 2);
            } else {
                for (std::size_t j = 0; j < members; ++j)
                    rankSum += static_cast<double>(position + j);
            }
            rank = rankSum / static_cast<double>(members);
            r.ties += static_cast<std::int64_t>(members);
        }
        for (int k = 0; k < 2; ++k) {
            if (exact)
                rankSums[k] += rank * static_cast<double>(count[k]);
            else
                for (std::size_t j = 0; j < count[k]; ++j) rankSums[k] += rank;
        }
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
