#pragma once
// The two tests of the distribution comparison over two sorted samples:
// the Kolmogorov-Smirnov two-sample test with its interpolated cumulative
// distribution and normal approximation, and the Mann-Whitney U test with
// mean ranks for ties and no tie correction; each with its report block.
//
// Both walk the merged order of the samples (sample 1 first on equal
// values) with a cursor over the two sorted lists instead of a stored list
// of merged entries; the results are those of the stored list.

#include <cstdint>
#include <string>

#include "analysis/distribution_sample.h"

namespace kuv {

struct KsResult {
    float dMax = -99.0f;      // largest distance of the two proportions
    float occurredAt = 0.0f;  // the value of the merged entry where it was found
    std::int64_t n = 0;       // n1 + n2
    double z = 0.0;           // (Dmax / sqrt((n1 + n2) / (n1 n2)) - 0.5074) / 0.4364
    double p = 0.0;           // twoTailedProbability(z)
};

// For each merged entry, the own sample's proportion at the entry against
// the other sample's: 0 below its minimum, F(1) at it, 1 from its maximum
// on, linearly interpolated between its neighbouring values otherwise. An
// entry whose own proportion does not exceed the last one evaluated of its
// sample (a later member of a run of equal values) keeps the proportions of
// the last evaluation. Both samples must hold at least one value.
KsResult kolmogorovSmirnov(const Sample& sample1, const Sample& sample2);

// The report block: a rule, the title, "Dmax: " (4 decimals), "Occurred at:
// ", "N: " and "Sig.: " (4 decimals), or "sig.:" with ".999" when p is 1 or
// more; every line ends in CR LF.
std::string ksReportBlock(const KsResult& result);

struct MwResult {
    std::int64_t n = 0;     // n1 + n2
    std::int64_t ties = 0;  // entries that belong to groups of equal values
    double r1 = 0.0;        // rank sums, in merged order
    double r2 = 0.0;
    double meanRank1 = 0.0;  // r1 / n1, unrounded
    double meanRank2 = 0.0;
    double u = 0.0;  // min(U1, U2)
    double zU = 0.0;
    double p = 0.0;
};

// Ranks the merged entries by position, gives each group of equal values
// the mean of its positions, sums the ranks of each sample (double), and
// takes U = min(U1, U2), zU = (n1 n2 / 2 - U) / sqrt(n1 n2 (n1 + n2 + 1) /
// 12) without correction for ties. Both samples must hold a value.
MwResult mannWhitney(const Sample& sample1, const Sample& sample2);

// The report block: a rule, the title, "N: ", "Ties: ", the mean ranks (1
// decimal), "z(U): " and "Sig.: " (4 decimals); every line ends in CR LF.
std::string mwReportBlock(const MwResult& result);

// A line of 76 hyphens, the rule of the comparison's report.
std::string reportRule();

}  // namespace kuv
