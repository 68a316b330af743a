#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "georeferencing/gcp_fit.h"
#include "georeferencing/gcp_table.h"
#include "georeferencing/matrix_routines.h"
#include "georeferencing/rectify_resampling.h"
#include "georeferencing/resampling.h"
#include "georeferencing/run_rectification.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/number_text.h"
#include "vector/vector_bytes.h"
#include "vector/vector_file.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::VtrBytes;

Matrix matrix(int n, std::initializer_list<double> v) {
    Matrix m(n, n);
    int i = 0;
    for (double x : v) {
        m(i / n + 1, i % n + 1) = x;
        ++i;
    }
    return m;
}

TEST(MatrixRoutines, BothInversesAndTheirRefusals) {
    const Matrix id = matrix(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    for (bool iterative : {false, true}) {
        Matrix r(3, 3);
        ASSERT_TRUE(iterative ? matrixInverseIterative(id, r, 3) : matrixInverse(id, r, 3));
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(r(i, j), i == j ? 1 : 0);
    }
    // A zero leading pivot inverts with the row exchange.
    Matrix r(2, 2);
    ASSERT_TRUE(matrixInverse(matrix(2, {0, 1, 1, 0}), r, 2));
    EXPECT_EQ(r(1, 2), 1);
    EXPECT_EQ(r(2, 1), 1);
    // Singular, and condition 10^13: refused, the result untouched.
    Matrix untouched = matrix(2, {7, 7, 7, 7});
    EXPECT_FALSE(matrixInverse(matrix(2, {1, 2, 2, 4}), untouched, 2));
    EXPECT_FALSE(matrixInverse(matrix(2, {1, 0, 0, 1e-13}), untouched, 2));
    EXPECT_EQ(untouched(1, 1), 7);
    // Entries enter rounded to 15 significant digits.
    Matrix third(1, 1), rounded(1, 1);
    ASSERT_TRUE(matrixInverse(matrix(1, {1.0 / 3}), third, 1));
    ASSERT_TRUE(matrixInverse(matrix(1, {0.333333333333333}), rounded, 1));
    EXPECT_EQ(third(1, 1), rounded(1, 1));
    // Gauss-Seidel: b = 0 gives 0; a zero diagonal does not converge.
    std::vector<double> x;
    EXPECT_TRUE(solveIterative(id, x, {0, 0, 0}, 3, 1e-12));
    EXPECT_EQ(x, (std::vector<double>{0, 0, 0}));
    EXPECT_FALSE(matrixInverseIterative(matrix(2, {0, 1, 1, 0}), r, 2));
    // The product sums in index order.
    Matrix a = matrix(2, {1, 2, 3, 4}), p(2, 2), t(2, 2);
    matrixMultiply(a, a, p, 2, 2, 2);
    EXPECT_EQ(p(1, 1), 7);
    EXPECT_EQ(p(2, 2), 22);
    matrixTranspose(a, t, 2, 2);
    EXPECT_EQ(t(1, 2), 3);
}

TEST(GcpFit, TheFourPointsAndTheRefusals) {
    const std::vector<double> ix = {0, 10, 0, 10}, iy = {0, 0, 10, 10};
    std::vector<double> tx, ty;
    for (std::size_t i = 0; i < 4; ++i) {
        tx.push_back(2 * ix[i] + 100);
        ty.push_back(2 * iy[i] + 200);
    }
    FitState fit;
    std::vector<double> residuals;
    ASSERT_TRUE(fitTransformation(ix, iy, tx, ty, PolynomialType::Affine, false, fit, residuals));
    EXPECT_EQ(fit.meanFromX, 5);
    EXPECT_EQ(fit.meanToY, 210);
    EXPECT_NEAR(fit.sdFromX, 5.7735, 1e-4);
    EXPECT_NEAR(fit.sdToX, 11.547, 1e-3);
    for (double r : residuals) EXPECT_EQ(residualText(r), "0");
    double x = 0, y = 0;
    applyPolynomial(fit, x, y);
    EXPECT_NEAR(x, 110, 1e-9);
    EXPECT_NEAR(y, 210, 1e-9);
    // The same again.
    FitState again;
    std::vector<double> r2;
    ASSERT_TRUE(fitTransformation(ix, iy, tx, ty, PolynomialType::Affine, true, again, r2));
    EXPECT_NEAR(again.coefX[1], fit.coefX[1], 1e-9);
    // Exact through 6 and 10 points.
    std::mt19937 gen(60);
    std::uniform_real_distribution<double> u(0, 1000);
    for (PolynomialType type : {PolynomialType::SecondOrder, PolynomialType::ThirdOrder}) {
        std::vector<double> ax, ay, bx, by;
        for (int i = 0; i < termCount(type); ++i) {
            ax.push_back(u(gen));
            ay.push_back(u(gen));
            bx.push_back(ax.back() * 1.5 + 0.001 * ay.back() * ay.back());
            by.push_back(ay.back() - 0.002 * ax.back() * ay.back());
        }
        ASSERT_TRUE(fitTransformation(ax, ay, bx, by, type, false, fit, residuals));
        for (double r : residuals) EXPECT_LT(r, 1e-6);
    }
    // One vertical line: refused, no coefficients.
    FitFailure why;
    EXPECT_FALSE(fitTransformation({5, 5, 5}, {0, 1, 2}, {1, 2, 3}, {4, 5, 7},
                                   PolynomialType::Affine, false, fit, residuals, &why));
    EXPECT_EQ(why.kind, FitFailure::SameValue);
    EXPECT_TRUE(fit.coefX.empty());
    EXPECT_FALSE(fit.inverseOK);
    EXPECT_EQ(fitFailureText(why, kGcpHeadings),
              "The GCPs in use all have the same Image X value, so the transformation cannot be "
              "fitted.");
}

class Rectify : public test::VectorFiles {
  protected:
    // An identity between image and target over 100 x 80 m: five GCPs.
    void identityGcps() {
        test::writeTextFile(dir / "gcp.txt",
                            "0\t0\t0\t0\r\n100\t0\t100\t0\r\n0\t80\t0\t80\r\n100\t80\t100\t80\r\n"
                            "50\t40\t50\t40\r\n");
        ASSERT_TRUE(table.loadGcpFile(dir / "gcp.txt"));
    }
    RectifyOptions base() {
        RectifyOptions o;
        o.inputName = "img";
        o.outputName = "out";
        o.gridResolution = "10";
        o.table = &table;
        return o;
    }
    GcpTable table;
};

TEST_F(Rectify, GcpFiles) {
    test::writeTextFile(dir / "a.txt",
                        "0500\t1.50\t2.5E3\t 7 \n1\t2\t3\t4\r5\t6\t7\t8\r\n \r\n9\t9\t9\t9");
    ASSERT_TRUE(table.loadGcpFile(dir / "a.txt"));
    EXPECT_EQ(table.gcpCount(), 3);
    EXPECT_EQ(table.usedCount(), 3);
    EXPECT_EQ(table.valueText(0, 0), "500");
    EXPECT_EQ(table.valueText(0, 1), "1.5");
    EXPECT_EQ(table.valueText(0, 2), "2500");
    for (const char* bad : {"Image X\tImage Y\tTarget X\tTarget Y\r\n1\t2\t3\t4\r\n",
                            "1\t2\tx\t4\r\n", "1 2 3 4\r\n"}) {
        test::writeTextFile(dir / "b.txt", bad);
        host.clear();
        EXPECT_FALSE(table.loadGcpFile(dir / "b.txt"));
        EXPECT_EQ(texts(), std::vector<std::string>{"Improper file format"});
        EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(table.gcpCount(), 3);  // unchanged
    }
    host.clear();
    EXPECT_FALSE(table.loadGcpFile(dir / "missing.txt"));
    EXPECT_FALSE(table.loadGcpFile(dir / "none" / "a.txt"));
    EXPECT_EQ(texts(), (std::vector<std::string>{kGcpFileMissing, kGcpFileMissing}));
    table.toggleUsed(1);
    std::vector<double> ix, iy, tx, ty;
    table.readUsedGCPs(ix, iy, tx, ty);
    EXPECT_EQ(ix, (std::vector<double>{500, 5}));
    EXPECT_EQ(table.usedCount(), 2);
    host.clear();
    EXPECT_FALSE(table.setValue(0, 0, "abc"));
    EXPECT_EQ(texts(), std::vector<std::string>{kValueMustBeNumber});
    EXPECT_EQ(table.valueText(0, 0), "500");
    EXPECT_TRUE(table.setValue(0, 0, "12.5"));
    // Residuals, "not used" and the root mean square.
    table.setFitResult({0.3, 0.5});
    EXPECT_EQ(table.row(1).residual, kNotUsed);
    EXPECT_EQ(table.rmseText(), residualText(std::sqrt((0.09 + 0.25) / 2)));
    table.toggleUsed(1);
    table.setFitResult({0.3, 0.4, 0.5});
    EXPECT_EQ(table.rmseText(), "0.408");
    EXPECT_EQ(residualText(0.1234), "0.123");
    host.clear();
    EXPECT_FALSE(table.checkGCPMinimum(PolynomialType::SecondOrder));
    EXPECT_EQ(host.messages[0].title, "Warning!");
    EXPECT_EQ(host.messages[0].text, kTooFewGcps);
    table.clear();
    EXPECT_EQ(table.gcpCount(), 0);
}

TEST_F(Rectify, AnIdentityFitReturnsTheInput) {
    std::vector<float> v(80);
    for (int i = 0; i < 80; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(i * 2 + 1);
    writeImage("img", 10, 8, v, 80, 0, 100, 0);
    identityGcps();
    for (Resampling m : {Resampling::NearestNeighbor, Resampling::Bilinear}) {
        RectifyOptions o = base();
        o.resampling = m;
        host.clear();
        ASSERT_TRUE(runRectification(o, {})) << texts()[0];
        ImageHeader h;
        ASSERT_TRUE(readHeader(dir / "out.dep", h));
        EXPECT_EQ(h.cols, 10);
        EXPECT_EQ(h.rows, 8);
        const auto out = test::readDataFile(dir / "out.kuv");
        ASSERT_EQ(out.size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(out[i], v[i], 1e-4) << i;
        std::vector<std::string> status;
        for (const auto& e : host.statusEvents) status.push_back(e.kind == e.Clear ? "" : e.text);
        EXPECT_EQ(status, (std::vector<std::string>{
                              "Running: Image Rectification", "Running: Image Rectification",
                              "Running: Image Rectification (writing file)", ""}));
    }
    // The inverse fit's residuals are left in the table.
    EXPECT_EQ(table.row(0).residual, "0");
}

TEST_F(Rectify, RefusalsTouchNothing) {
    writeImage("img", 10, 8, std::vector<float>(80, 1), 80, 0, 100, 0);
    writeImage("w90", 9, 10, std::vector<float>(90, 1), 100, 0, 90, 0);
    writeImage("w110", 11, 10, std::vector<float>(110, 1), 100, 0, 110, 0);
    identityGcps();
    test::writeTextFile(dir / "out.dep", "old");
    struct Case {
        std::function<void(RectifyOptions&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {[](auto& o) { o.backgroundValue = "", o.outputName = ""; }, kBackgroundNotSpecified},
        {[](auto& o) { o.gridResolution = "0"; }, kResolutionNotSpecified},
        {[](auto& o) { o.outputName = " "; }, kOutputNameNotSpecified},
        {[](auto& o) { o.inputName = ""; }, kInputNameNotSpecified},
        {[](auto& o) { o.type = PolynomialType::SecondOrder; }, kTooFewGcps},
        {[](auto& o) { o.inputName = "missing"; }, kImageFileMissing},
        {[](auto& o) { o.inputName = "w90", o.gridResolution = "20"; },
         kTooFewRowsOrColumns},  // 4.5 -> 4 columns
        {[](auto& o) { o.gridResolution = "0.001"; }, kTooManyRowsOrColumns},
    };
    for (const Case& c : cases) {
        RectifyOptions o = base();
        c.spoil(o);
        host.clear();
        bool accepted = false;
        EXPECT_FALSE(runRectification(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(host.statusEvents.empty());
        EXPECT_EQ(bytes("out.dep"), "old");
    }
    // 5.5 steps give 6 columns.
    RectifyOptions o = base();
    o.inputName = "w110";
    o.gridResolution = "20";
    ASSERT_TRUE(runRectification(o, {}));
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "out.dep", h));
    EXPECT_EQ(h.cols, 6);
}

TEST_F(Rectify, TheRowFastPathEqualsTheFitEveryCell) {
    std::mt19937 gen(115);
    std::uniform_real_distribution<double> u(0, 1);
    for (int trial = 0; trial < 12; ++trial) {
        const PolynomialType type = static_cast<PolynomialType>(trial % 3);
        std::vector<double> ix, iy, tx, ty, residuals;
        for (int i = 0; i < 16; ++i) {
            ix.push_back(u(gen) * 1000);
            iy.push_back(u(gen) * 800);
            const double a = 0.3;
            tx.push_back(5000 + std::cos(a) * ix.back() * 1.2 - std::sin(a) * iy.back() +
                         1e-4 * ix.back() * iy.back());
            ty.push_back(9000 + std::sin(a) * ix.back() + std::cos(a) * iy.back() * 0.9 -
                         2e-7 * ix.back() * ix.back() * iy.back());
        }
        FitState forward, inverse;
        ASSERT_TRUE(fitTransformation(ix, iy, tx, ty, type, false, forward, residuals));
        ASSERT_TRUE(fitTransformation(tx, ty, ix, iy, type, false, inverse, residuals));
        RectifyRunState s;
        s.inNorth = 800, s.inSouth = 0, s.inEast = 1000, s.inWest = 0;
        s.inCols = 10 + trial % 3;
        s.inRows = 8 + trial % 4;
        rectifyCorners(s, forward);
        s.outCols = 13;
        s.outRows = 11;
        BorderedGrid reference = BorderedGrid::withRing(s.inCols, s.inRows, kBorder);
        for (int r = 1; r <= s.inRows; ++r)
            for (int c = 1; c <= s.inCols; ++c) reference(c, r) = static_cast<float>(u(gen) * 100);
        const GridExtent out{s.maxTargetY, s.minTargetY, s.maxTargetX, s.minTargetX, 13, 11};
        const GridExtent in{800, 0, 1000, 0, s.inCols, s.inRows};
        for (bool bilinear : {false, true}) {
            BorderedGrid input = reference;
            BorderedGrid grid(1, 13, 1, 11, 0.0f);
            ASSERT_TRUE(bilinear ? resampleBilinear(grid, input, -1, s, inverse)
                                 : resampleNearest(grid, input, -1, s, inverse));
            for (int r = 1; r <= 11; ++r)
                for (int c = 1; c <= 13; ++c) {
                    double x = sampleX(out, c), y = sampleY(out, r);
                    transformPoint(inverse, x, y);
                    bool placed;
                    const float expected =
                        resamplePoint(reference, in,
                                      bilinear ? ResampleMethod::Bilinear : ResampleMethod::Nearest,
                                      -1, x, y, placed);
                    ASSERT_EQ(std::memcmp(&expected, &grid(c, r), 4), 0)
                        << trial << " " << c << "," << r;
                }
        }
    }
}

TEST_F(Rectify, AVectorFileThroughASecondOrderFit) {
    std::string gcps;
    for (int i = 0; i < 9; ++i) {
        const double x = (i % 3) * 50, y = (i / 3) * 40;
        gcps += formatDouble(x) + "\t" + formatDouble(y) + "\t" +
                formatDouble(2 * x + 0.01 * x * y) + "\t" + formatDouble(y + 1000) + "\r\n";
    }
    test::writeTextFile(dir / "gcp.txt", gcps);
    ASSERT_TRUE(table.loadGcpFile(dir / "gcp.txt"));
    VtrBytes()
        .header(1, 9, 80, 0, 100, 0)
        .record(2, 9, {0, 0, 100, 80})
        .record(1, 1, {50, 80})
        .save(dir / "lines.vtr");
    RectifyOptions o = base();
    o.fileType = GeoFileType::VectorFile;
    o.type = PolynomialType::SecondOrder;
    o.inputName = "lines";
    o.outputName = "lines";  // over its input
    o.gridResolution = o.backgroundValue = "";
    ASSERT_TRUE(runRectification(o, {})) << texts()[0];
    VectorFileReader r(dir / "lines.vtr");
    ASSERT_TRUE(r.isOpen());
    EXPECT_EQ(r.header().minValue, 1);
    EXPECT_EQ(r.header().maxValue, 9);
    VectorFeatureRecord rec;
    ASSERT_EQ(r.next(rec), VectorFileReader::Next::Record);
    EXPECT_EQ(rec.value, 9);
    ASSERT_EQ(rec.vertexCount(), 2u);
    EXPECT_NEAR(rec.vertices[1].x + r.header().west, 2 * 100 + 0.01 * 100 * 80, 1e-3);
    EXPECT_NEAR(rec.vertices[1].y + r.header().south, 1080, 1e-3);
    ASSERT_EQ(r.next(rec), VectorFileReader::Next::Record);
    EXPECT_EQ(rec.value, 1);
}

}  // namespace
}  // namespace kuv
