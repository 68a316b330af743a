// The terrain derivatives' edge cases: planes, the edge rules on every edge
// and corner, level ground and the smallest DEMs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "terrain/curvature.h"
#include "terrain/shaded_relief.h"
#include "terrain/slope_aspect.h"

namespace kuv {
namespace {

using Surface = std::function<float(int c, int r)>;

// A DEM of cols × rows cells (row 1 the northern row) with the 999999 ring.
BorderedGrid surface(int cols, int rows, const Surface& z) {
    // The ring outside columns 1 to cols and rows 1 to rows keeps 999999. The slope, aspect and
    // shading functions read that value as lying outside the DEM, so a test surface must stay
    // below it.
    BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) g(c, r) = z(c, r);
    return g;
}

// Every cell of a ring-less result.
void expectEverywhere(const BorderedGrid& out, const std::function<void(int, int, float)>& check) {
    for (int r = out.rowLo(); r <= out.rowHi(); ++r)
        for (int c = out.colLo(); c <= out.colHi(); ++c) check(c, r, out(c, r));
}

// The DEM is taken by value, because replicateEdges overwrites its ring and callers pass the same
// surface for several kinds. The copy must be replicated first: the curvature functions do not
// look for 999999 and would take it as an elevation.
BorderedGrid curvatureOf(BorderedGrid dem, float g, Curvature kind) {
    replicateEdges(dem);
    return curvatureGrid(dem, g, kind);
}

// With z = c the central difference (E−W)/2 and both one-sided differences are 1, so edge cells
// must give the same slope as inner ones. Nothing changes from row to row, which leaves dz/dy at
// 0.
TEST(Slope, PlaneOfGradientOneInPercentAndDegrees) {
    const BorderedGrid plane = surface(5, 4, [](int c, int) { return static_cast<float>(c); });
    expectEverywhere(slopeGrid(plane, 1.0f, SlopeUnits::Percent),
                     [](int c, int r, float v) { EXPECT_EQ(v, 100.0f) << c << "," << r; });
    // 180 / 3.14159 makes 45 degrees slightly more.
    const float degrees = static_cast<float>(std::atan(1.0) * 180.0 / 3.14159);
    // The first check demands the very float that the short pi gives. The second has a tolerance
    // of 0.00001, narrower than the 0.00004 by which the result exceeds 45, so a change to a more
    // exact pi fails here.
    expectEverywhere(slopeGrid(plane, 1.0f, SlopeUnits::Degrees), [&](int, int, float v) {
        EXPECT_EQ(v, degrees);
        EXPECT_NEAR(v, 45.00004, 1e-5);
    });
}

// The match is neither trimmed nor case-blind: a capital letter or a trailing space is enough to
// give percent, without an error.
TEST(Slope, OnlyTheExactWordSelectsDegrees) {
    const std::vector<std::pair<std::string, SlopeUnits>> table = {
        {"degrees", SlopeUnits::Degrees},  {"Degrees", SlopeUnits::Percent},
        {"percent", SlopeUnits::Percent},  {"DEGREES", SlopeUnits::Percent},
        {"degrees ", SlopeUnits::Percent}, {"", SlopeUnits::Percent}};
    for (const auto& [text, units] : table) EXPECT_EQ(slopeUnitsFromText(text), units) << text;
}

// z = c² + 10 r² on 4 × 4 cells: one-sided differences on the first and
// last column and row, central ones inside; corners take both one-sided.
TEST(Slope, EdgeRuleOnEveryEdgeAndCorner) {
    // The squares make the four differences on each axis distinct, so a wrong rule on one side
    // cannot pass by chance. Along a row z grows by 3, 5 and 7, giving 3, (3+5)/2 = 4, (5+7)/2 = 6
    // and 7.
    const BorderedGrid dem =
        surface(4, 4, [](int c, int r) { return static_cast<float>(c * c + 10 * r * r); });
    // Index 0 is a filler, so that the tables can be read with the grid's own column and row
    // numbers, which start at 1.
    const float dzdx[5] = {0, 3, 4, 6, 7};          // (E−z), (E−W)/2, (E−W)/2, (z−W)
    const float dzdy[5] = {0, -30, -40, -60, -70};  // (z−S), (N−S)/2, (N−S)/2, (N−z)
    // The second cell size halves both differences and so the slope, while the aspect stays as it
    // was because g cancels in dy / dx.
    for (float g : {1.0f, 2.0f}) {
        const BorderedGrid percent = slopeGrid(dem, g, SlopeUnits::Percent);
        const BorderedGrid aspect = aspectGrid(dem, g);
        expectEverywhere(percent, [&](int c, int r, float v) {
            const double dx = dzdx[c] / g, dy = dzdy[r] / g;
            // The comparison is exact, so the expected value is worked out in double and rounded
            // to float once, at the end. Cell (1,1) with g 1 has differences 3 and −30, and √909
            // gives about 3015 percent.
            EXPECT_EQ(v, static_cast<float>(100.0 * std::sqrt(dx * dx + dy * dy)))
                << c << "," << r << " g " << g;
            const float a = aspect(c, r);
            // Adding 90 fits dx above 0, which holds in each column here; where dx is below 0 the
            // 90 is subtracted. Cell (1,1) has dy / dx = −10, so 180 + 84.29 + 90 gives about
            // 354.29: the ground falls a little west of north.
            const float expected =
                static_cast<float>(180.0 - std::atan(dy / dx) * 180.0 / 3.14159 + 90.0);
            EXPECT_EQ(a, expected) << c << "," << r;
        });
    }
}

// The expected value is the compass direction of the fall in degrees clockwise from north, with −1
// standing for level ground.
struct AspectCase {
    const char* name;
    Surface z;
    double expected;
};

// Rows count southward, so a z that grows with r falls to the north. For the plane falling
// south-east dz/dx is −1 and dz/dy, north less south, is +1: the arctangent is −45, and 180 + 45 −
// 90 gives 135.
TEST(Aspect, DirectionOfFallOfPlanes) {
    const double toDegrees = 180.0 / 3.14159;
    const std::vector<AspectCase> cases = {
        {"falling east", [](int c, int) { return static_cast<float>(-c); }, 90.0},
        {"falling south-east", [](int c, int r) { return static_cast<float>(-c - r); }, 135.0},
        {"falling west", [](int c, int) { return static_cast<float>(c); }, 270.0},
        {"falling north-east", [](int c, int r) { return static_cast<float>(r - c); }, 45.0},
        {"falling north-west", [](int c, int r) { return static_cast<float>(r + c); }, 315.0},
        // dz/dx 0 is taken as 0.00001: due north just below 360, due south just
        // above 180.
        {"falling due north", [](int, int r) { return static_cast<float>(2 * r); },
         270.0 + std::atan(2.0 / static_cast<double>(0.00001f)) * toDegrees},
        {"falling due south", [](int, int r) { return static_cast<float>(-2 * r); },
         270.0 - std::atan(2.0 / static_cast<double>(0.00001f)) * toDegrees},
        {"level", [](int, int) { return 7.0f; }, -1.0},
    };
    for (const auto& ac : cases) {
        const BorderedGrid dem = surface(4, 3, ac.z);
        // The tolerance leaves room for the short pi, which turns 45 degrees into 45.00004 while
        // the table holds round numbers. The planes have one gradient throughout, so edge cells
        // must agree with inner ones.
        expectEverywhere(aspectGrid(dem, 1.0f), [&](int c, int r, float v) {
            EXPECT_NEAR(v, ac.expected, 2e-4) << ac.name << " at " << c << "," << r;
        });
    }
    // A gradient of 1 is gentler than the 2 in the table and lies further from the exact
    // direction: atan(1 / 0.00001) is about 89.9995 degrees, which gives 359.9995 for north and
    // 180.0005 for south.
    const BorderedGrid north = surface(3, 3, [](int, int r) { return static_cast<float>(r); });
    EXPECT_GT(aspectGrid(north, 1.0f)(2, 2), 359.99f);
    EXPECT_LT(aspectGrid(north, 1.0f)(2, 2), 360.0f);
    const BorderedGrid south = surface(3, 3, [](int, int r) { return static_cast<float>(-r); });
    EXPECT_GT(aspectGrid(south, 1.0f)(2, 2), 180.0f);
    EXPECT_LT(aspectGrid(south, 1.0f)(2, 2), 180.01f);
}

TEST(SlopeAndAspect, ElevationMultiplierScalesTheDifferences) {
    // The grid functions see elevations already multiplied; a tenth of the
    // rise gives a tenth of the percent slope.
    const BorderedGrid metres = surface(3, 3, [](int c, int) { return 10.0f * c; });
    const BorderedGrid tenth = surface(3, 3, [](int c, int) { return 1.0f * c; });
    EXPECT_EQ(slopeGrid(metres, 1.0f, SlopeUnits::Percent)(2, 2), 1000.0f);
    EXPECT_EQ(slopeGrid(tenth, 1.0f, SlopeUnits::Percent)(2, 2), 100.0f);
}

// The surfaces are planes or level ground, so that a single slope and a single aspect hold for the
// whole DEM.
struct SmallCase {
    int cols, rows;
    Surface z;
    float percent;  // every cell
    float aspect;   // every cell (within 1e-4)
};

// Where both neighbours on an axis lie outside the DEM, that axis's
// difference is 0.
TEST(SlopeAndAspect, SmallestDems) {
    // The 1 × 5 column has no neighbour to the east or west. Its dz/dx of 0 becomes 0.00001 in the
    // aspect, which lands just below 360, while the 5 × 1 row has dz/dy 0 and gives exactly 270.
    const double dueNorth = 270.0 + std::atan(1.0 / static_cast<double>(0.00001f)) * 180 / 3.14159;
    const std::vector<SmallCase> cases = {
        {1, 1, [](int, int) { return 12.0f; }, 0.0f, -1.0f},
        {1, 5, [](int, int r) { return static_cast<float>(r); }, 100.0f,
         static_cast<float>(dueNorth)},
        {5, 1, [](int c, int) { return static_cast<float>(c); }, 100.0f, 270.0f},
        {2, 2, [](int c, int) { return static_cast<float>(-c); }, 100.0f, 90.0f},
        {1, 3, [](int, int) { return 4.0f; }, 0.0f, -1.0f},
    };
    for (const auto& sc : cases) {
        const BorderedGrid dem = surface(sc.cols, sc.rows, sc.z);
        const std::string what = std::to_string(sc.cols) + " x " + std::to_string(sc.rows);
        expectEverywhere(slopeGrid(dem, 1.0f, SlopeUnits::Percent),
                         [&](int, int, float v) { EXPECT_EQ(v, sc.percent) << what; });
        expectEverywhere(aspectGrid(dem, 1.0f),
                         [&](int, int, float v) { EXPECT_NEAR(v, sc.aspect, 1e-4) << what; });
    }
    // A lone cell has nothing but ring around it. The slopes must come out as 0 and not as a drop
    // or rise to 999999, the shading as the 0.5 of level ground, and the curvatures as 0 since
    // replication makes all nine cells equal.
    const BorderedGrid single = surface(1, 1, [](int, int) { return 3.0f; });
    EXPECT_EQ(slopeGrid(single, 1.0f, SlopeUnits::Degrees)(1, 1), 0.0f);
    EXPECT_EQ(slopeD8Grid(single, 1.0f)(1, 1), 0.0f);
    EXPECT_EQ(shadedReliefGrid(single, 1.0f, 45.0)(1, 1), 0.5f);
    for (Curvature kind : {Curvature::Plan, Curvature::Profile, Curvature::Tangential})
        EXPECT_EQ(curvatureOf(single, 1.0f, kind)(1, 1), 0.0f);
}

// The expected value is an angle in degrees, whereas the other slope function can also give
// percent.
struct D8Case {
    const char* name;
    std::vector<std::vector<float>> rows;  // 3 × 3, the centre is tested
    float g;
    float expected;
};

// A drop counts over the distance to its neighbour, so a drop of 1 gives 45 degrees straight
// across but 35.265 diagonally. In "steeper of two" the drop of 3 (71.565) wins over the drop of
// 0.5, and with cell size 10 a drop of 1 is atan(0.1) = 5.711.
TEST(MaximumDownwardSlope, SteepestDropRoundedToThreeDecimals) {
    const std::vector<D8Case> cases = {
        {"pit", {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}}, 1.0f, 0.0f},
        {"level", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, 1.0f, 0.0f},
        {"only higher or equal", {{5, 6, 5}, {5, 5, 7}, {9, 5, 5}}, 1.0f, 0.0f},
        {"diagonal drop of 1", {{10, 10, 9}, {10, 10, 10}, {10, 10, 10}}, 1.0f, 35.265f},
        {"cardinal drop of 1", {{10, 10, 10}, {10, 10, 10}, {10, 9, 10}}, 1.0f, 45.0f},
        {"steeper of two", {{10, 10, 10}, {7, 10, 9.5f}, {10, 10, 10}}, 1.0f, 71.565f},
        {"cell size 10", {{10, 10, 10}, {10, 10, 10}, {10, 9, 10}}, 10.0f, 5.711f},
    };
    for (const auto& dc : cases) {
        BorderedGrid dem = BorderedGrid::withRing(3, 3, 999999.0f);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) dem(c, r) = dc.rows[r - 1][c - 1];
        // Of the nine cells the centre alone has eight real neighbours; the others border on the
        // ring, which the next test covers.
        EXPECT_FLOAT_EQ(slopeD8Grid(dem, dc.g)(2, 2), dc.expected) << dc.name;
    }
}

// The ring lies far above the ground, so it can never be the lowest neighbour. On the falling
// plane the last column has higher ground to the west and ring to the east, hence 0; elsewhere the
// straight drop of 1 beats the diagonal ones.
TEST(MaximumDownwardSlope, EdgeCellsSeeNoDropIntoTheRing) {
    const BorderedGrid level = surface(4, 3, [](int, int) { return 50.0f; });
    expectEverywhere(slopeD8Grid(level, 1.0f), [](int, int, float v) { EXPECT_EQ(v, 0.0f); });
    // A plane falling east: every cell but the last column drops 1 eastward.
    const BorderedGrid plane = surface(4, 3, [](int c, int) { return static_cast<float>(-c); });
    expectEverywhere(slopeD8Grid(plane, 1.0f),
                     [](int c, int, float v) { EXPECT_EQ(v, c == 4 ? 0.0f : 45.0f) << c; });
}

TEST(ShadedRelief, LevelGroundAndPlanesAtSunAngle45) {
    const BorderedGrid level = surface(5, 4, [](int, int) { return 3.0f; });
    expectEverywhere(shadedReliefGrid(level, 1.0f, 45.0),
                     [](int, int, float v) { EXPECT_EQ(v, 0.5f); });

    const double t = std::tan(45.0 * 3.14159 / 180.0), k = 1.0 / std::sqrt(2.0);
    // The expected brightness for an east-west gradient p with no north-south gradient. A gradient
    // of 0 gives 0.5, and a rise to the east faces the light and is brighter: p = 1 gives s =
    // 0.816 and 0.878, p = 0.5 gives 0.75, and negative gradients mirror these about 0.5.
    auto brightness = [&](double p) {
        const double s = p * t / std::sqrt(t * t + k * k);
        return 0.5 + 0.5 * s / std::sqrt(0.5 + s * s);
    };
    struct PlaneCase {
        float rise;  // per cell to the east
        double interior;
    };
    for (const PlaneCase pc : {PlaneCase{1.0f, 0.878}, PlaneCase{-1.0f, 0.122}}) {
        const BorderedGrid plane =
            surface(5, 4, [&](int c, int) { return pc.rise * static_cast<float>(c); });
        const BorderedGrid out = shadedReliefGrid(plane, 1.0f, 45.0);
        // Rows 2 and 3 have their north and south neighbours inside, so q is
        // 0; the edge columns see the centre value outside: half the rise.
        for (int r = 2; r <= 3; ++r) {
            for (int c = 1; c <= 5; ++c) {
                const bool edgeColumn = c == 1 || c == 5;
                const double p = edgeColumn ? pc.rise / 2.0 : pc.rise;
                EXPECT_NEAR(out(c, r), brightness(p), 1e-6) << c << "," << r;
                // The rounded figures in the table are a check on the lambda itself, which would
                // otherwise be the sole source of the expected values.
                if (!edgeColumn) {
                    EXPECT_NEAR(out(c, r), pc.interior, 1e-3);
                }
            }
        }
    }
}

TEST(ShadedRelief, BrightestFacetFollowsTheSunAngle) {
    // On a cone every flank cell faces away from the top; the brightest
    // face 360° − atan(t / k), t = tan(sun angle), k = 1 / √2.
    const int n = 41, top = 21;
    const BorderedGrid cone = surface(
        n, n, [&](int c, int r) { return -static_cast<float>(std::hypot(c - top, r - top)); });
    for (double sun : {20.0, 35.26, 60.0}) {
        const BorderedGrid out = shadedReliefGrid(cone, 1.0f, sun);
        int bestC = 0, bestR = 0;
        float best = 0;
        // Cells from 5 to 15 away from the top are compared. Nearer ones have differences that
        // reach across or close to the tip, and the DEM's border, at least 20 away, has neighbours
        // in the ring.
        expectEverywhere(out, [&](int c, int r, float v) {
            const double d = std::hypot(c - top, r - top);
            if (d < 5 || d > 15) return;
            if (v > best) best = v, bestC = c, bestR = r;
        });
        // The arguments are the offsets east and north, since rows count southward, so the angle
        // runs clockwise from north. Adding 360 before fmod brings negative angles into range: a
        // cell 10 west and 10 north gives −45 and then 315.
        const double facing = std::fmod(
            std::atan2(bestC - top, top - bestR) * 180.0 / 3.141592653589793 + 360.0, 360.0);
        const double t = std::tan(sun * 3.14159 / 180.0), k = 1.0 / std::sqrt(2.0);
        // For sun angles of 20, 35.26 and 60 this gives about 333, 315 and 292 degrees: the higher
        // the sun, the further the brightest face turns to the west. The 6 degrees allowed below
        // cover the coarse choice of directions that whole cells offer.
        const double expected = 360.0 - std::atan(t / k) * 180.0 / 3.141592653589793;
        EXPECT_NEAR(facing, expected, 6.0) << sun;
        EXPECT_LT(best, 1.0f);
    }
}

TEST(Curvature, LevelGroundTiltedPlaneAndConeTop) {
    const BorderedGrid level = surface(4, 4, [](int, int) { return 9.0f; });
    for (Curvature kind : {Curvature::Plan, Curvature::Profile, Curvature::Tangential})
        expectEverywhere(curvatureOf(level, 1.0f, kind),
                         [](int, int, float v) { EXPECT_EQ(v, 0.0f); });

    // A plane rising a = 2 per cell eastward, g = 2: interior 0 for all
    // three; on the edge columns replication gives p = a / 2g and
    // r = ±a / g², so only the profile curvature is non-zero there.
    const float a = 2.0f, g = 2.0f;
    const BorderedGrid plane = surface(5, 3, [&](int c, int) { return a * c; });
    // In column 1 the replicated west neighbour equals the centre, so p = 2 / 4 = 0.5 and r = 2 /
    // 4 = 0.5. With P = 0.25 the profile curvature is about 20.5 there, and −20.5 in column 5,
    // where r changes sign.
    const double p = a / (2.0 * g), P = p * p;
    auto profile = [&](double r) {
        return static_cast<float>(p * p * r / (P * ((1 + P) * std::sqrt(1 + P))) * 180.0 / 3.14159);
    };
    expectEverywhere(curvatureOf(plane, g, Curvature::Profile), [&](int c, int r, float v) {
        const float expected = c == 1   ? profile(a / (g * g))
                               : c == 5 ? profile(-a / (g * g))
                                        : 0.0f;
        EXPECT_EQ(v, expected) << c << "," << r;
    });
    // Were the expected edge value 0, the loop above could not tell replicated edge columns from
    // the interior.
    EXPECT_NE(profile(a / (g * g)), 0.0f);
    for (Curvature kind : {Curvature::Plan, Curvature::Tangential})
        expectEverywhere(curvatureOf(plane, g, kind),
                         [](int c, int r, float v) { EXPECT_EQ(v, 0.0f) << c << "," << r; });

    // A cone top: E = W and N = S, so p = q = 0, whatever its second
    // derivatives.
    const BorderedGrid cone = surface(5, 5, [](int c, int r) {
        return 10.0f - static_cast<float>(std::abs(c - 3) + std::abs(r - 3));
    });
    // The second differences at the top are −2 on each axis, yet P is 0 and the profile formula
    // above would divide by it. The result must be a plain 0, not NaN.
    for (Curvature kind : {Curvature::Plan, Curvature::Profile, Curvature::Tangential})
        EXPECT_EQ(curvatureOf(cone, 1.0f, kind)(3, 3), 0.0f);
}

// Each elevation spells its own row and column, so a ring cell shows where it was copied from. The
// loops start at 0 to take in the ring: corner (0,0) must hold 11 and corner (4,3) must hold 23.
TEST(Curvature, ReplicationFillsTheRingFromTheNearestCells) {
    BorderedGrid dem = surface(3, 2, [](int c, int r) { return static_cast<float>(10 * r + c); });
    replicateEdges(dem);
    const std::vector<std::vector<float>> expected = {
        {11, 11, 12, 13, 13}, {11, 11, 12, 13, 13}, {21, 21, 22, 23, 23}, {21, 21, 22, 23, 23}};
    for (int r = 0; r <= 3; ++r)
        for (int c = 0; c <= 4; ++c) EXPECT_EQ(dem(c, r), expected[r][c]) << c << "," << r;
}

TEST(Curvature, PlanCurvatureIgnoresTheElevationMultiplier) {
    // The top lies at column 3, row 4, so cell (5,3) slopes along both axes and has differing
    // second derivatives. On a level spot the curvatures would be 0 and the comparison would show
    // nothing.
    const BorderedGrid dome = surface(7, 7, [](int c, int r) {
        return 100.0f - static_cast<float>((c - 3) * (c - 3) + 2 * (r - 4) * (r - 4));
    });
    // The copy brings the ring along and the loop scales the inner cells alone; that does no harm,
    // because curvatureOf refills the ring before it is read.
    BorderedGrid feet = dome;
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 7; ++c) feet(c, r) = dome(c, r) * 0.305f;
    const BorderedGrid planM = curvatureOf(dome, 1.0f, Curvature::Plan);
    const BorderedGrid planF = curvatureOf(feet, 1.0f, Curvature::Plan);
    const BorderedGrid profM = curvatureOf(dome, 1.0f, Curvature::Profile);
    const BorderedGrid profF = curvatureOf(feet, 1.0f, Curvature::Profile);
    // Scaling elevations leaves the contour lines' shape alone, and with it the plan curvature;
    // the tolerance takes up the float rounding of 0.305. The profile curvature has 1 + P in its
    // formula, which does not scale along, so it must move by more than a thousandth.
    EXPECT_NEAR(planF(5, 3), planM(5, 3), 1e-4 * std::abs(planM(5, 3)));
    EXPECT_NE(planM(5, 3), 0.0f);
    EXPECT_GT(std::abs(profF(5, 3) - profM(5, 3)), 1e-3 * std::abs(profM(5, 3)));
}

}  // namespace
}  // namespace kuv
