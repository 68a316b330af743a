// The distribution comparison: the samples and their statistics, the two
// tests against direct transcriptions of their steps over the stored merged
// list, the tail probability, the radix path of the shared sort, and the run
// procedure with the recording host on small fixture images.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/distribution_sample.h"
#include "analysis/distribution_tests.h"
#include "analysis/quick_sort.h"
#include "analysis/run_distribution_comparison.h"

namespace kuv::test {
namespace {

// Checks the comparison from the bottom up: building a sorted sample with its cumulative
// fractions, its statistics, the two tests with their report text, the shared sort, and finally
// the run procedure on image files. Plain values become a Sample through this helper, whose empty
// mask means that no cell is masked out. Two slower reference versions walk the stored merged
// list, and the random test holds the fast versions to their results. The run tests start from one
// valid set of options, change a few entries, and read messages, reports and status from the
// recorder.
Sample sampleOf(std::vector<float> values) {
    return buildSample(values, {}, 0.0f);
}

// Comparing bit patterns tells -0 from +0, which == on floats does not.
std::vector<std::uint32_t> bitsOf(const std::vector<float>& v) {
    std::vector<std::uint32_t> out;
    for (float x : v) out.push_back(std::bit_cast<std::uint32_t>(x));
    return out;
}

// ---------------------------------------------------------------------------
// Direct transcriptions of the tests' steps over the stored merged list,
// kept beside the cursor paths they check.

KsResult ksOverList(const Sample& s1, const Sample& s2) {
    // Walks all values in ascending order. At each one it takes the cumulative fraction of the
    // value's own sample, works out the fraction of the other sample at that same value, and keeps
    // the largest gap between them.
    const std::vector<MergedEntry> m = mergedList(s1, s2);
    // The arrays are indexed by sample number, 1 or 2; slot 0 is filler.
    const Sample* s[3] = {nullptr, &s1, &s2};
    KsResult r;
    // Lower than any fraction, so the first entry of each sample always passes the test for a
    // rise.
    float lastF[3] = {0, -99.0f, -99.0f};
    std::size_t lastIdx[3] = {0, 0, 0};
    long long nextIdx[3] = {0, -99, -99};
    // Position in the merged list of the other sample's next entry. A negative start counts as
    // passed and forces the first search.
    long long nextPos[3] = {0, -99, -99};
    float fOwn = 0, fOther = 0;
    const long long n = static_cast<long long>(m.size());
    for (long long i = 0; i < n; ++i) {
        const MergedEntry& e = m[static_cast<std::size_t>(i)];
        // 3 - own turns 1 into 2 and 2 into 1.
        const int own = e.sample, other = 3 - own;
        const float v = e.value;
        fOwn = s[own]->cumulative[e.sampleIndex];
        // Equal values in a sample share one fraction, so only the first of a run gets in here.
        // The rest of the run follows directly in the merged list, and the fOther worked out for
        // the first still belongs to the same value.
        if (fOwn > lastF[own]) {
            lastF[own] = fOwn;
            lastIdx[own] = e.sampleIndex;
            const Sample& o = *s[other];
            // The ends come before the interpolation, which needs an entry of the other sample on
            // both sides of v. Below its first value the fraction is 0, at the first value it is
            // that value's own fraction, and from its last value on it is 1.
            if (v < o.values.front()) {
                fOther = 0;
            } else if (v == o.values.front()) {
                fOther = o.cumulative[0];
            } else if (v >= o.values.back()) {
                fOther = 1;
            } else {
                const float lower = o.values[lastIdx[other]];
                const float fLo = o.cumulative[lastIdx[other]];
                // The found position stays good until the walk reaches it, so the forward search
                // runs only once per entry of the other sample that is needed.
                if (nextPos[other] <= i) {
                    for (long long j = i; j < n; ++j) {
                        if (m[static_cast<std::size_t>(j)].sample == other) {
                            nextIdx[other] =
                                static_cast<long long>(m[static_cast<std::size_t>(j)].sampleIndex);
                            nextPos[other] = j;
                            break;
                        }
                    }
                }
                // upper is greater than lower, so the division below is never by zero. On a tie
                // sample 1 comes first: seen from sample 1 the equal value is still ahead and
                // becomes upper, seen from sample 2 it has passed and is lower.
                const float upper = o.values[static_cast<std::size_t>(nextIdx[other])];
                const float fHi = o.cumulative[static_cast<std::size_t>(nextIdx[other])];
                // Linear interpolation between the neighbours. For {1, 3} against {2, 4} at v = 2,
                // sample 1 rises from 0.5 at 1 to 1 at 3, which gives 0.5 + 0.5 * 1 / 2 = 0.75, a
                // gap of 0.25 to the own fraction 0.5.
                fOther = fLo + (fHi - fLo) * (v - lower) / (upper - lower);
            }
        }
        const float d = std::fabs(fOwn - fOther);
        // The strict comparison keeps the first, and so the smallest, value at which the largest
        // gap occurs.
        if (r.dMax < d) {
            r.dMax = d;
            r.occurredAt = v;
        }
    }
    const double n1 = static_cast<double>(s1.size()), n2 = static_cast<double>(s2.size());
    r.n = n;
    // For two samples of two values without overlap the root is 1 and dMax is 1, so z = (1 -
    // 0.5074) / 0.4364, about 1.129. Small gaps give a negative z.
    r.z = (r.dMax / std::sqrt((n1 + n2) / (n1 * n2)) - 0.5074) / 0.4364;
    r.p = twoTailedProbability(r.z);
    return r;
}

MwResult mwOverList(const Sample& s1, const Sample& s2) {
    // A copy of its own, because the ranks of tied entries are overwritten before they are summed.
    std::vector<MergedEntry> m = mergedList(s1, s2);
    MwResult r;
    const std::size_t n = m.size();
    // Written as i + 1 < n because n is unsigned and n - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The mark keeps a run from being counted again when the walk reaches its second and later
        // entries.
        if (m[i].value == m[i + 1].value && !m[i].tieMark) {
            m[i].tieMark = true;
            std::size_t count = 1;
            double rankSum = m[i].rank;
            std::size_t j = i + 1;
            for (; j < n && m[j].value == m[i].value; ++j) {
                ++count;
                rankSum += m[j].rank;
                m[j].tieMark = true;
            }
            // Every entry of a run gets the mean of the ranks it spans. With {1, 2, 2} and {2, 3}
            // the three twos hold ranks 2, 3 and 4 and all become 3.
            const double mean = rankSum / static_cast<double>(count);
            for (std::size_t k = i; k < j; ++k) m[k].rank = mean;
            // Counts tied entries, not runs: the three twos add 3.
            r.ties += static_cast<std::int64_t>(count);
        }
    }
    for (const MergedEntry& e : m) (e.sample == 1 ? r.r1 : r.r2) += e.rank;
    const double n1 = static_cast<double>(s1.size()), n2 = static_cast<double>(s2.size());
    r.n = static_cast<std::int64_t>(n);
    r.meanRank1 = r.r1 / n1;
    r.meanRank2 = r.r2 / n2;
    // With rank sums 7 and 8 for sizes 3 and 2, u1 = 6 + 6 - 7 = 5 and u2 = 6 + 3 - 8 = 1. They
    // add up to n1 * n2, so the smaller is at most half of it and zU is never negative.
    const double u1 = n1 * n2 + n1 * (n1 + 1) / 2 - r.r1;
    const double u2 = n1 * n2 + n2 * (n2 + 1) / 2 - r.r2;
    r.u = u1 < u2 ? u1 : u2;
    r.zU = (n1 * n2 / 2 - r.u) / std::sqrt(n1 * n2 * (n1 + n2 + 1) / 12);
    r.p = twoTailedProbability(r.zU);
    return r;
}

// ---------------------------------------------------------------------------

TEST(DistributionSample, StatisticsOfTheEdgeCases) {
    struct Case {
        std::vector<float> values;
        float min, p10, p25, median, p75, p90, max;
        double mean;
        std::vector<float> f;
    };
    // The expected percentiles sit at rank n times the fraction, rounded up. For five values the
    // 25th is at 1.25 and so the second value, 2; for ten values the 90th is at rank 9 exactly.
    // The median of an even count is the mean of the middle two.
    const Case cases[] = {
        {{5, 1, 4, 2, 3}, 1, 1, 2, 3, 4, 5, 5, 3, {0.2f, 0.4f, 0.6f, 0.8f, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, 1, 3, 5.5f, 8, 9, 10, 5.5, {}},
        {{1, 1, 1, 2}, 1, 1, 1, 1, 1, 2, 2, 1.25, {0.75f, 0.75f, 0.75f, 1}},
    };
    for (const Case& c : cases) {
        const Sample s = sampleOf(c.values);
        EXPECT_TRUE(std::is_sorted(s.values.begin(), s.values.end()));
        const SampleStatistics st = sampleStatistics(s);
        EXPECT_EQ(st.n, static_cast<std::int64_t>(c.values.size()));
        EXPECT_EQ(st.min, c.min);
        EXPECT_EQ(st.p10, c.p10);
        EXPECT_EQ(st.p25, c.p25);
        EXPECT_EQ(st.median, c.median);
        EXPECT_EQ(st.mean, c.mean);
        EXPECT_EQ(st.p75, c.p75);
        EXPECT_EQ(st.p90, c.p90);
        EXPECT_EQ(st.max, c.max);
        // An empty list in the table means that the fractions are not checked for that case. In
        // the last case the three ones share 0.75, the fraction reached at the end of their run.
        if (!c.f.empty()) {
            EXPECT_EQ(s.cumulative, c.f);
        }
    }
}

TEST(DistributionSample, MasksNanAndNegativeZero) {
    const std::vector<float> image = {999999, 3, -0.0f, std::numeric_limits<float>::quiet_NaN(), 7};
    const std::vector<float> mask = {2, 1, 2, 2, 2};
    // Without a mask 999999 counts like any value; NaN never enters.
    const Sample all = buildSample(image, {}, 0.0f);
    EXPECT_EQ(all.values, (std::vector<float>{0, 3, 7, 999999}));
    // The comparison above takes -0 and +0 as equal, so the sign bit is checked separately: the
    // stored zero is positive.
    EXPECT_FALSE(std::signbit(all.values[0]));
    EXPECT_EQ(sampleStatistics(all).max, 999999.0f);
    EXPECT_EQ(sampleStatistics(all).p90, 999999.0f);
    // The mask value 2 selects the cells whose mask holds exactly 2.
    const Sample masked = buildSample(image, mask, 2.0f);
    // The 3 drops out because its mask cell is 1, and NaN drops out although its mask cell is 2.
    EXPECT_EQ(masked.values, (std::vector<float>{0, 7, 999999}));
    EXPECT_EQ(masked.sum, 1000006.0);
}

TEST(DistributionSample, MeanIsSummedInDouble) {
    // A million cells at 3000 m ± 10 m: single-precision sums drift by metres.
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> around(2990.0f, 3010.0f);
    std::vector<float> v(1000000);
    // Added up from the same draws in double, as the reference for the mean. The total is near
    // 3e9, where neighbouring floats lie 256 apart, so a float sum would round at every step.
    double exact = 0;
    for (float& x : v) {
        x = around(gen);
        exact += x;
    }
    const SampleStatistics st = sampleStatistics(sampleOf(v));
    EXPECT_NEAR(st.mean, exact / 1e6, 0.0006);
}

TEST(DistributionSample, MergedListPutsSampleOneFirstOnTies) {
    const auto m = mergedList(sampleOf({1, 2, 2}), sampleOf({2, 3}));
    std::vector<int> order;
    for (const auto& e : m) order.push_back(e.sample);
    EXPECT_EQ(order, (std::vector<int>{1, 1, 1, 2, 2}));
    // Position 3 is the first entry of sample 2, so its index within that sample starts again at
    // 0.
    EXPECT_EQ(m[3].sampleIndex, 0u);
    // Ranks count from 1 along the merged list; averaging over ties is left to the rank test.
    EXPECT_EQ(m[4].rank, 5.0);
}

TEST(TwoTailedProbability, IntegratesAsTheToolDoes) {
    // From 3.291 upwards the result is the fixed value 0.001, however large z gets.
    EXPECT_EQ(twoTailedProbability(3.291), 0.001);
    EXPECT_EQ(twoTailedProbability(50.0), 0.001);
    EXPECT_NEAR(twoTailedProbability(0.0), 1.0000038, 5e-8);
    // The numeric integration slightly overshoots at zero, and this result is expected as it is,
    // not cut to 1.
    EXPECT_GT(twoTailedProbability(0.0), 1.0);
    // A negative z gives the same result as zero.
    EXPECT_EQ(twoTailedProbability(-2.0), twoTailedProbability(0.0));
    EXPECT_NEAR(twoTailedProbability(1.96), 0.0499996, 5e-8);
    EXPECT_LT(twoTailedProbability(1.96), 0.05);
}

TEST(KolmogorovSmirnov, EdgeCases) {
    struct Case {
        std::vector<float> a, b;
        float dMax, at;
        std::string sigLine;
    };
    // In the first row sample 1 is complete at 2 while sample 2 has not begun, so the gap is 1. In
    // the second the gap is largest at once, 0.5 against 0 at value 1. The third holds the same
    // values in another order: the gap is 0, placed at the smallest value. The last two have a
    // negative z and get the differently written .999 line.
    const Case cases[] = {
        {{1, 2}, {3, 4}, 1.0f, 2.0f, "Sig.: \t\t0.2593\r\n"},
        {{1, 3}, {2, 4}, 0.5f, 1.0f, "sig.:\t\t.999\r\n"},
        {{4, 2, 7}, {2, 7, 4}, 0.0f, 2.0f, "sig.:\t\t.999\r\n"},
    };
    for (const Case& c : cases) {
        const KsResult r = kolmogorovSmirnov(sampleOf(c.a), sampleOf(c.b));
        EXPECT_EQ(r.dMax, c.dMax);
        EXPECT_EQ(r.occurredAt, c.at);
        // Both sample sizes together: 4 for two pairs, 6 for the row with three values each.
        EXPECT_EQ(r.n, 4 + (c.a.size() == 3 ? 2 : 0));
        const std::string block = ksReportBlock(r);
        EXPECT_NE(block.find(c.sigLine), std::string::npos) << block;
    }
    const KsResult first = kolmogorovSmirnov(sampleOf({1, 2}), sampleOf({3, 4}));
    EXPECT_EQ(ksReportBlock(first), std::string(76, '-') +
                                        "\r\nKolmogorov-Smirnov Two-Sample Test\r\n"
                                        "Dmax: \t\t1\r\nOccurred at: \t2\r\nN: \t\t4\r\n"
                                        "Sig.: \t\t0.2593\r\n");
}

TEST(KolmogorovSmirnov, LargeSamplesWithoutOverlap) {
    // With no overlap dMax is 1, and for 500 values each z comes to about 35, far into the range
    // of the fixed 0.001.
    std::vector<float> a(500), b(500);
    for (int i = 0; i < 500; ++i) {
        a[i] = static_cast<float>(i);
        b[i] = static_cast<float>(1000 + i);
    }
    const KsResult r = kolmogorovSmirnov(sampleOf(a), sampleOf(b));
    EXPECT_EQ(r.dMax, 1.0f);
    EXPECT_GE(r.z, 3.291);
    EXPECT_NE(ksReportBlock(r).find("Sig.: \t\t0.001\r\n"), std::string::npos);
}

TEST(MannWhitney, EdgeCases) {
    // Sample 1 holds ranks 1 and 2, sample 2 ranks 3 and 4. The smaller U is 4 + 3 - 7 = 0, and z
    // = 2 / sqrt(4 * 5 / 12), about 1.5492.
    const MwResult a = mannWhitney(sampleOf({1, 2}), sampleOf({3, 4}));
    EXPECT_EQ(a.ties, 0);
    EXPECT_EQ(a.r1, 3.0);
    EXPECT_EQ(a.r2, 7.0);
    EXPECT_EQ(a.u, 0.0);
    EXPECT_EQ(mwReportBlock(a), std::string(76, '-') +
                                    "\r\nMann-Whitney U Test\r\nN: \t\t4\r\nTies: \t\t0\r\n"
                                    "Mean Rank S1:\t1.5\r\nMean Rank S2:\t3.5\r\n"
                                    "z(U): \t\t1.5492\r\nSig.: \t\t0.1214\r\n");
    // A tie across both samples: ranks 1, 3, 3 add up to 7 and ranks 3, 5 to 8. The mean rank 7 /
    // 3 is printed with one decimal, as 2.3.
    const MwResult b = mannWhitney(sampleOf({1, 2, 2}), sampleOf({2, 3}));
    EXPECT_EQ(b.ties, 3);
    EXPECT_EQ(b.r1, 7.0);
    EXPECT_EQ(b.r2, 8.0);
    EXPECT_EQ(b.u, 1.0);
    const std::string bb = mwReportBlock(b);
    for (const char* line : {"Ties: \t\t3\r\n", "Mean Rank S1:\t2.3\r\n", "Mean Rank S2:\t4\r\n",
                             "z(U): \t\t1.1547\r\n", "Sig.: \t\t0.2485\r\n"})
        EXPECT_NE(bb.find(line), std::string::npos) << line << bb;
    // Equal samples give rank sums of 10.5 each and U = 4.5, exactly half of 3 * 3, so z is 0. The
    // probability just above 1 is printed as 1.
    const MwResult same = mannWhitney(sampleOf({1, 5, 9}), sampleOf({9, 1, 5}));
    EXPECT_EQ(same.ties, 6);
    EXPECT_EQ(same.zU, 0.0);
    EXPECT_NE(mwReportBlock(same).find("Sig.: \t\t1\r\n"), std::string::npos);
    // Two separate blocks of 400 give U = 0 and a z of about 24, so the probability is the fixed
    // 0.001.
    std::vector<float> lo(400), hi(400);
    for (int i = 0; i < 400; ++i) {
        lo[i] = static_cast<float>(i);
        hi[i] = static_cast<float>(i + 400);
    }
    EXPECT_EQ(mannWhitney(sampleOf(lo), sampleOf(hi)).p, 0.001);
}

// The cursor paths against the transcriptions on random samples with ties,
// runs, overlapping and disjoint ranges and samples of one value.
TEST(DistributionTests, CursorPathsEqualTheTranscriptions) {
    // The fixed seed repeats the same samples on every run, so a reported round number can be
    // reproduced.
    std::mt19937 gen(20261227u);
    for (int round = 0; round < 400; ++round) {
        const int n1 = 1 + static_cast<int>(gen() % 60);
        const int n2 = 1 + static_cast<int>(gen() % 60);
        // With one level a sample consists of a single repeated value. Sample b steps by 0.5 and
        // is shifted by a whole number from -4 to 4, so it can tie with a, fall between its values
        // or lie clear of it.
        const int levels = 1 + static_cast<int>(gen() % 12);
        const float shift = static_cast<float>(static_cast<int>(gen() % 9) - 4);
        std::vector<float> a(static_cast<std::size_t>(n1)), b(static_cast<std::size_t>(n2));
        for (float& v : a) v = static_cast<float>(gen() % static_cast<unsigned>(levels));
        for (float& v : b)
            v = static_cast<float>(gen() % static_cast<unsigned>(levels)) * 0.5f + shift;
        const Sample s1 = sampleOf(a), s2 = sampleOf(b);
        const KsResult fast = kolmogorovSmirnov(s1, s2), plain = ksOverList(s1, s2);
        // Both paths have to do the same float operations in the same order, since even a
        // difference in the last bit fails here.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fast.dMax), std::bit_cast<std::uint32_t>(plain.dMax))
            << round;
        EXPECT_EQ(fast.occurredAt, plain.occurredAt) << round;
        EXPECT_EQ(fast.p, plain.p) << round;
        // Mean ranks are whole or half numbers, which double holds exactly at this size, so the
        // rank sums can be compared without a tolerance.
        const MwResult mf = mannWhitney(s1, s2), mp = mwOverList(s1, s2);
        EXPECT_EQ(mf.ties, mp.ties) << round;
        EXPECT_EQ(mf.r1, mp.r1) << round;
        EXPECT_EQ(mf.r2, mp.r2) << round;
        EXPECT_EQ(mf.zU, mp.zU) << round;
        EXPECT_EQ(mf.p, mp.p) << round;
    }
}

// The radix path of the shared sort gives std::sort's order bit for bit,
// and quickSort takes it for long slices.
TEST(QuickSortRadix, EqualsThePlainPath) {
    std::mt19937 gen(31u);
    const std::size_t sizes[] = {2, 3, 100, 5000, 70000};
    for (std::size_t n : sizes) {
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<float> v(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t r = gen();
                switch (kind) {
                    // The bit mask clears the lowest exponent bit. The exponent can then never be
                    // all ones, which rules out infinities and NaN and leaves the sign free.
                    case 0:  // any finite value, both signs
                        v[i] = std::bit_cast<float>(r & 0xff7fffffu);
                        break;
                    case 1:  // few distinct values, runs
                        v[i] = static_cast<float>(static_cast<int>(r % 7) - 3);
                        break;
                    case 2:  // a smooth DEM-like row order
                        v[i] = 3000.0f + static_cast<float>(i % 977) * 0.25f;
                        break;
                    // std::sort treats -0 and +0 as equal and may leave them in any order, so a
                    // mix could not be compared bit for bit. The ordinary values end in .5 and so
                    // never give a +0.
                    default:  // infinities and -0 without +0
                        v[i] = (r % 5 == 0)   ? -0.0f
                               : (r % 5 == 1) ? std::numeric_limits<float>::infinity()
                               : (r % 5 == 2) ? -std::numeric_limits<float>::infinity()
                                              : static_cast<float>(r % 1000) - 500.5f;
                }
            }
            // Three copies of one input: std::sort sets the reference, and the radix sort and
            // quickSort must both match it.
            std::vector<float> plain = v, radix = v, shared = v;
            std::sort(plain.begin(), plain.end());
            radixSortSingles(radix);
            EXPECT_EQ(bitsOf(radix), bitsOf(plain)) << n << " " << kind;
            // The bounds of quickSort are inclusive, hence n - 1 for the whole list.
            quickSort(shared, 0, static_cast<std::ptrdiff_t>(n) - 1);
            EXPECT_EQ(bitsOf(shared), bitsOf(plain)) << n << " " << kind;
        }
    }
    // Every value equal: no pass is needed, the values come back as they were.
    std::vector<float> same(5000, -2.5f);
    radixSortSingles(same);
    EXPECT_EQ(same, std::vector<float>(5000, -2.5f));
    // A slice inside a longer list: the positions around it stay.
    std::vector<float> list(6000);
    // 7919 shares no factor with 6000, so this yields each number from 0 to 5999 once, in
    // scrambled order.
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = static_cast<float>((i * 7919) % 6000);
    std::vector<float> expect = list;
    // The end of std::sort is exclusive, so 5991 here matches the inclusive 5990 below.
    std::sort(expect.begin() + 10, expect.begin() + 5991);
    quickSort(list, 10, 5990);
    EXPECT_EQ(bitsOf(list), bitsOf(expect));
}

// ---------------------------------------------------------------------------
// The run procedure.

class DistributionRun : public ::testing::Test, public AnalysisFixture {
  protected:
    // Rows are in the inner braces. With mask value 1, m1 picks 1 and 3 from a; with mask value 2,
    // m2 picks 3, 4, 5 and 8 from b. The expected reports rest on these two samples.
    DistributionRun() {
        image("a", {{1, 2}, {3, 4}});
        image("b", {{3, 4, 5}, {6, 7, 8}});
        image("m1", {{1, 0}, {1, 0}});
        image("m2", {{2, 2, 2}, {0, 0, 2}});
    }
    // A valid set of entries. Whatever is not set here keeps its default: both masks in use, first
    // mask value 1 and both tests selected, as the full report shows.
    DistributionOptions options() const {
        DistributionOptions o;
        o.firstName = "a";
        o.firstMaskName = "m1";
        o.secondName = "b";
        o.secondMaskName = "m2";
        o.secondMaskValueText = "2";
        return o;
    }
    // Runs and returns the single message (empty for none); `accepted` tells
    // whether the entries passed their checks.
    std::string refusal(DistributionOptions o, bool* accepted = nullptr) {
        // Cleared on each call because the tables below run many cases on one recorder, and their
        // checks must see the latest run only.
        rec.clear();
        bool was = false;
        runDistributionComparison(o, [&] { was = true; });
        if (accepted) *accepted = was;
        return rec.messages.empty() ? ""
                                    : rec.messages.front().title + "|" + rec.messages.front().text;
    }
};

TEST_F(DistributionRun, ReportByteForByte) {
    DistributionOptions o = options();
    bool accepted = false;
    ASSERT_TRUE(runDistributionComparison(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(rec.messages.empty());
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].size.widthTwips, 9990 - 2500);
    EXPECT_EQ(rec.reports[0].size.heightTwips, 6645 + 750);
    const std::string rule(76, '-');
    // Means and medians follow from the samples {1, 3} and {3, 4, 5, 8}: 2 and 2 for the first, 5
    // and 4.5 for the second. The two test blocks come from the same functions as the report;
    // their own wording is pinned in the edge case tests. No line break follows the last row of
    // dashes.
    const std::string expected =
        "Compare Statistical Distributions For Differences\r\n" + rule +
        "\r\n"
        "First Image: a\r\nMask1: m1\r\nMask Value:\t\t1\r\n\r\n"
        "Second Image: b\r\nMask2: m2\r\nMask Value:\t\t2\r\n" +
        rule +
        "\r\nDistribution Statistics\r\n\r\nStat\t\tS1\t\tS2\r\n"
        "n:\t\t2\t\t4\r\nMin:\t\t1\t\t3\r\n10th:\t\t1\t\t3\r\n25th:\t\t1\t\t3\r\n"
        "Median:\t\t2\t\t4.5\r\nMean:\t\t2\t\t5\r\n75th:\t\t3\t\t5\r\n90th:\t\t3\t\t8\r\n"
        "Max:\t\t3\t\t8\r\n" +
        ksReportBlock(kolmogorovSmirnov(sampleOf({1, 3}), sampleOf({3, 4, 5, 8}))) +
        mwReportBlock(mannWhitney(sampleOf({1, 3}), sampleOf({3, 4, 5, 8}))) + rule;
    EXPECT_EQ(rec.reports[0].text, expected);
    EXPECT_EQ(statusTexts().front(), "Running: Compare distributions");
    // The status shown during the run has to be gone once it ends.
    EXPECT_FALSE(rec.statusVisible());
}

TEST_F(DistributionRun, MaskLinesOnlyForMasksInUseAndOneTest) {
    DistributionOptions o = options();
    o.firstUsesMask = false;
    // An empty mask name is accepted here because the mask is not in use.
    o.firstMaskName = "";
    o.secondUsesMask = false;
    // No cell of m2 holds 7, so a mask applied by mistake would empty the sample instead of
    // leaving all 6 cells.
    o.secondMaskValueText = "7";
    o.mwTest = false;
    ASSERT_TRUE(runDistributionComparison(o));
    const std::string& text = rec.reports.at(0).text;
    EXPECT_EQ(text.find("Mask"), std::string::npos);
    EXPECT_NE(text.find("First Image: a\r\n\r\nSecond Image: b\r\n-"), std::string::npos);
    EXPECT_NE(text.find("n:\t\t4\t\t6\r\n"), std::string::npos);
    EXPECT_NE(text.find("Kolmogorov-Smirnov"), std::string::npos);
    EXPECT_EQ(text.find("Mann-Whitney"), std::string::npos);
    // The last 78 characters are one line break of two and the 76 dashes.
    EXPECT_EQ(text.substr(text.size() - 78), "\r\n" + std::string(76, '-'));
}

TEST_F(DistributionRun, RefusalsBeforeTheDialogHides) {
    struct Case {
        std::function<void(DistributionOptions&)> spoil;
        const char* expected;
    };
    // The titles differ in one letter: checks of the entries alone say "has", checks that need the
    // image files say "Has". Each case spoils the valid options in one respect, so its message can
    // come only from that.
    const Case cases[] = {
        {[](auto& o) { o.firstName = "  "; }, "An Error has Occurred|Image not specified."},
        {[](auto& o) { o.secondName = ""; }, "An Error has Occurred|Image not specified."},
        {[](auto& o) { o.firstMaskName = " "; }, "An Error has Occurred|Mask1 not specified."},
        {[](auto& o) { o.secondMaskName = ""; }, "An Error has Occurred|Mask2 not specified."},
        {[](auto& o) { o.firstMaskValueText = " "; },
         "An Error has Occurred|Mask value not specified."},
        {[](auto& o) { o.secondMaskValueText = ""; },
         "An Error has Occurred|Mask value not specified."},
        {[](auto& o) { o.firstMaskValueText = "1.2.3"; },
         "An Error has Occurred|Invalid mask value."},
        // A hidden box (mask option No) must still hold a number.
        {[](auto& o) {
             o.secondUsesMask = false;
             o.secondMaskValueText = "x";
         },
         "An Error has Occurred|Invalid mask value."},
        {[](auto& o) { o.ksTest = o.mwTest = false; },
         "An Error has Occurred|No test has been selected."},
        {[](auto& o) { o.firstName = "nothing"; }, "An Error Has Occurred|Image1 does not exist."},
        {[](auto& o) { o.secondName = "gone/b"; }, "An Error Has Occurred|Image2 does not exist."},
        {[](auto& o) { o.firstMaskName = "nomask"; },
         "An Error Has Occurred|Mask1 does not exist."},
        {[](auto& o) { o.secondMaskName = "nomask"; },
         "An Error Has Occurred|Mask2 does not exist."},
        {[](auto& o) { o.firstMaskName = "b"; },
         "An Error Has Occurred|Mask and image have different dimensions."},
        {[](auto& o) { o.secondMaskName = "m1"; },
         "An Error Has Occurred|Mask and image have different dimensions."},
    };
    for (const Case& c : cases) {
        DistributionOptions o = options();
        c.spoil(o);
        // Starts as true, the opposite of what is expected, so the check below depends on the
        // value written by the call.
        bool accepted = true;
        EXPECT_EQ(refusal(o, &accepted), c.expected);
        EXPECT_FALSE(accepted) << c.expected;
        EXPECT_TRUE(rec.reports.empty());
        // A refusal at this stage comes before any status has been shown.
        EXPECT_TRUE(rec.statusEvents.empty()) << c.expected;
    }
    // The two images themselves may differ in size (a and b do), and a
    // second image of another size than the first mask is no refusal.
    EXPECT_EQ(refusal(options()), "");
}

TEST_F(DistributionRun, EmptySamplesAndFailedReadsAfterHiding) {
    // Two cells in one column, both NaN; nanmask has the same size and selects both.
    image("nan",
          {{std::numeric_limits<float>::quiet_NaN()}, {std::numeric_limits<float>::quiet_NaN()}});
    image("nanmask", {{1}, {1}});
    struct Case {
        std::function<void(DistributionOptions&)> spoil;
        const char* expected;
    };
    // These entries pass the checks, and the run fails only once the cells are read. The message
    // separates two causes: a mask value found in no cell, as 5 in m1, and cells that were
    // selected but hold only NaN. The last case has a mask in use that selects every cell, so the
    // image is named and not the mask.
    const Case cases[] = {
        {[](auto& o) { o.firstMaskValueText = "5"; },
         "An Error Has Occurred|The sample of the first image is empty: no cell of Mask1 holds "
         "its mask value."},
        {[](auto& o) { o.secondMaskValueText = "9"; },
         "An Error Has Occurred|The sample of the second image is empty: no cell of Mask2 holds "
         "its mask value."},
        {[](auto& o) {
             o.firstName = "nan";
             o.firstUsesMask = false;
         },
         "An Error Has Occurred|The first image holds no value that can be compared."},
        {[](auto& o) {
             o.secondName = "nan";
             o.secondMaskName = "nanmask";
             o.secondMaskValueText = "1";
         },
         "An Error Has Occurred|The second image holds no value that can be compared."},
    };
    for (const Case& c : cases) {
        DistributionOptions o = options();
        c.spoil(o);
        bool accepted = false;
        EXPECT_EQ(refusal(o, &accepted), c.expected);
        // The callback has already run by then, unlike in the refusals above, so the user learns
        // of these failures by message alone.
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(rec.reports.empty());
        EXPECT_FALSE(rec.statusVisible());
    }
    // A data file shorter than its header says: "File not read.", no report.
    std::filesystem::resize_file(wd / "b.kuv", 8);
    bool accepted = false;
    // The 8 bytes left are too few for the six cells of b. This comes last in the test because the
    // valid options use b, and no later run here could read it.
    EXPECT_EQ(refusal(options(), &accepted), "An Error Has Occurred|File not read.");
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(rec.reports.empty());
    EXPECT_FALSE(rec.statusVisible());
}

}  // namespace
}  // namespace kuv::test
