/*
 * Tests rectification from its matrix routines up to whole runs that write image and vector files.
 * Ground control points go from a text file into a GcpTable, a polynomial is fitted to the rows in
 * use, and the fit places corners, cells or vertices. Many results are held against an independent
 * or simpler calculation, such as a QR solution, a plain sum of terms or a rule applied cell by
 * cell, often down to the last bit. Other tests check that a refused fit or run leaves no
 * coefficients and no changed files.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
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
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"
#include "vector/vector_bytes.h"
#include "vector/vector_file.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::VtrBytes;

// Fills an n x n matrix row by row. Matrix counts rows and columns from 1, so for n = 3 the sixth
// value, i = 5, goes to (2, 3).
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
    // One check for both methods: the inverse of the identity is the identity, exactly.
    for (bool iterative : {false, true}) {
        Matrix r(3, 3);
        ASSERT_TRUE(iterative ? matrixInverseIterative(id, r, 3) : matrixInverse(id, r, 3));
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(r(i, j), i == j ? 1 : 0);
    }
    // A zero leading pivot inverts with the row exchange.
    Matrix r(2, 2);
    // This matrix is its own inverse. Elimination without a row exchange would divide by the 0 in
    // its first place.
    ASSERT_TRUE(matrixInverse(matrix(2, {0, 1, 1, 0}), r, 2));
    EXPECT_EQ(r(1, 2), 1);
    EXPECT_EQ(r(2, 1), 1);
    // Singular, and condition 10^13: refused, the result untouched.
    Matrix untouched = matrix(2, {7, 7, 7, 7});
    // The second row is twice the first, so the determinant is 0. The next matrix does have an
    // inverse, but one too badly conditioned to accept.
    EXPECT_FALSE(matrixInverse(matrix(2, {1, 2, 2, 4}), untouched, 2));
    EXPECT_FALSE(matrixInverse(matrix(2, {1, 0, 0, 1e-13}), untouched, 2));
    EXPECT_EQ(untouched(1, 1), 7);
    // Entries enter rounded to 15 significant digits.
    Matrix third(1, 1), rounded(1, 1);
    // 1/3 as a double and 0.333333333333333 differ in their last bits. Equal inverses show that
    // both were rounded before the elimination.
    ASSERT_TRUE(matrixInverse(matrix(1, {1.0 / 3}), third, 1));
    ASSERT_TRUE(matrixInverse(matrix(1, {0.333333333333333}), rounded, 1));
    EXPECT_EQ(third(1, 1), rounded(1, 1));
    // Gauss-Seidel: b = 0 gives 0; a zero diagonal does not converge.
    std::vector<double> x;
    EXPECT_TRUE(solveIterative(id, x, {0, 0, 0}, 3, 1e-12));
    EXPECT_EQ(x, (std::vector<double>{0, 0, 0}));
    // Gauss-Seidel divides by the diagonal and exchanges no rows, so the matrix that the direct
    // method inverted above fails here.
    EXPECT_FALSE(matrixInverseIterative(matrix(2, {0, 1, 1, 0}), r, 2));
    // The product sums in index order.
    Matrix a = matrix(2, {1, 2, 3, 4}), p(2, 2), t(2, 2);
    // Entry (1, 1) is 1 * 1 + 2 * 3 = 7 and entry (2, 2) is 3 * 2 + 4 * 4 = 22.
    matrixMultiply(a, a, p, 2, 2, 2);
    EXPECT_EQ(p(1, 1), 7);
    EXPECT_EQ(p(2, 2), 22);
    matrixTranspose(a, t, 2, 2);
    EXPECT_EQ(t(1, 2), 3);
}

TEST(GcpFit, TheFourPointsAndTheRefusals) {
    // The corners of a square with side 10; the targets are twice the coordinates plus 100 and
    // 200.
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
    // The divisor is n - 1: four deviations of 5 give sqrt(100 / 3) = 5.7735, where a divisor of n
    // would give 5.
    EXPECT_NEAR(fit.sdFromX, 5.7735, 1e-4);
    EXPECT_NEAR(fit.sdToX, 11.547, 1e-3);
    // Compared as the text the table shows, so that rounding in the last bits of the fit does not
    // matter.
    for (double r : residuals) EXPECT_EQ(residualText(r), "0");
    // applyPolynomial takes standardised coordinates and gives target units. Here 0, 0 stands for
    // the mean of the image points, (5, 5), which must land on the mean of the targets, (110,
    // 210).
    double x = 0, y = 0;
    applyPolynomial(fit, x, y);
    EXPECT_NEAR(x, 110, 1e-9);
    EXPECT_NEAR(y, 210, 1e-9);
    // The same again.
    FitState again;
    std::vector<double> r2;
    // The true selects the iterative inverse. It stops at a tolerance, so its coefficients agree
    // closely but not bit for bit.
    ASSERT_TRUE(fitTransformation(ix, iy, tx, ty, PolynomialType::Affine, true, again, r2));
    EXPECT_NEAR(again.coefX[1], fit.coefX[1], 1e-9);
    // Exact through 6 and 10 points.
    std::mt19937 gen(60);
    std::uniform_real_distribution<double> u(0, 1000);
    for (PolynomialType type : {PolynomialType::SecondOrder, PolynomialType::ThirdOrder}) {
        std::vector<double> ax, ay, bx, by;
        // As many points as coefficients, 6 or 10, leave no freedom: the polynomial passes through
        // all of them and the residuals are just rounding.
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
    // fit still holds the third-order coefficients from above; a refusal must empty them so that
    // no caller goes on with an old fit.
    EXPECT_FALSE(fitTransformation({5, 5, 5}, {0, 1, 2}, {1, 2, 3}, {4, 5, 7},
                                   PolynomialType::Affine, false, fit, residuals, &why));
    // Equal X values have a standard deviation of 0, by which the coordinates could not be
    // standardised.
    EXPECT_EQ(why.kind, FitFailure::SameValue);
    EXPECT_TRUE(fit.coefX.empty());
    EXPECT_FALSE(fit.inverseOK);
    EXPECT_EQ(fitFailureText(why, kGcpHeadings),
              "The GCPs in use all have the same Image X value, so the transformation cannot be "
              "fitted.");
}

TEST(MatrixRoutines, GaussSeidelSweepsAndNonConvergence) {
    const Matrix id = matrix(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    std::vector<double> x;
    int sweeps = 0;
    // The identity: each column's first sweep finds it, the second changes
    // nothing and ends the solve.
    for (int c = 0; c < 3; ++c) {
        std::vector<double> e(3, 0.0);
        // Solving for the columns of the identity one by one is how an inverse is built from
        // single solves.
        e[static_cast<std::size_t>(c)] = 1;
        EXPECT_TRUE(solveIterative(id, x, e, 3, 1e-12, &sweeps));
        EXPECT_EQ(sweeps, 2);
        EXPECT_EQ(x, e);
    }
    // b = 0: one sweep, x = 0.
    EXPECT_TRUE(solveIterative(id, x, {0, 0, 0}, 3, 1e-12, &sweeps));
    EXPECT_EQ(sweeps, 1);
    EXPECT_EQ(x, (std::vector<double>{0, 0, 0}));
    // Positive definite but so nearly singular that 25,001 sweeps do not
    // reach the tolerance: false, with finite values.
    const Matrix slow = matrix(2, {1, 0.999999, 0.999999, 1});
    EXPECT_FALSE(solveIterative(slow, x, {1, 0}, 2, 1e-12, &sweeps));
    EXPECT_EQ(sweeps, 25001);
    EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));
    // A zero diagonal gives values that are not finite.
    EXPECT_FALSE(solveIterative(matrix(2, {0, 1, 1, 0}), x, {1, 1}, 2, 1e-12, &sweeps));
    // The iterative inverse tells every column and stops at the first that
    // did not converge.
    std::vector<int> told;
    Matrix r(3, 3);
    // The callback gets the column, counted from 1, and the size of the matrix.
    EXPECT_TRUE(matrixInverseIterative(id, r, 3, [&](int c, int size) {
        EXPECT_EQ(size, 3);
        told.push_back(c);
    }));
    EXPECT_EQ(told, (std::vector<int>{1, 2, 3}));
    told.clear();
    Matrix r2(2, 2);
    EXPECT_FALSE(matrixInverseIterative(slow, r2, 2, [&](int c, int) { told.push_back(c); }));
    // A column is told once it has converged. The first one fails here, so nothing is told.
    EXPECT_TRUE(told.empty());
}

// The least-squares solution of A c = t by Householder reflections of A
// itself, never forming the normal equations.
std::vector<double> qrSolve(std::vector<std::vector<double>> a, std::vector<double> t) {
    // Both arguments are copies, since the reflections overwrite them. There must be at least as
    // many rows as columns, and the columns must be independent, or a diagonal entry used as a
    // divisor below becomes 0.
    const std::size_t n = a.size(), k = a[0].size();
    for (std::size_t j = 0; j < k; ++j) {
        double norm = 0;
        for (std::size_t i = j; i < n; ++i) norm += a[i][j] * a[i][j];
        norm = std::sqrt(norm);
        // alpha takes the sign opposite to the diagonal entry. The subtraction that forms v[j]
        // then adds two magnitudes and loses no digits.
        const double alpha = a[j][j] > 0 ? -norm : norm;
        std::vector<double> v(n, 0.0);
        v[j] = a[j][j] - alpha;
        for (std::size_t i = j + 1; i < n; ++i) v[i] = a[i][j];
        double vv = 0;
        for (std::size_t i = j; i < n; ++i) vv += v[i] * v[i];
        // Subtracts 2 v (v . column) / (v . v) from a column, which mirrors it in the plane at
        // right angles to v. get returns a reference, so one lambda serves the columns of a as
        // well as t. Rows above j are left alone, as v is 0 there.
        const auto reflect = [&](auto get) {
            double d = 0;
            for (std::size_t i = j; i < n; ++i) d += v[i] * get(i);
            d = 2 * d / vv;
            for (std::size_t i = j; i < n; ++i) get(i) -= d * v[i];
        };
        // Column j itself comes out as alpha on the diagonal and zeros below, up to rounding. v is
        // a separate copy, so changing that column does not disturb the reflections after it.
        for (std::size_t c = j; c < k; ++c)
            reflect([&](std::size_t i) -> double& { return a[i][c]; });
        reflect([&](std::size_t i) -> double& { return t[i]; });
    }
    std::vector<double> c(k);
    // Back substitution from the last unknown to the first. The test comes before the decrement
    // because j is unsigned and must not run below 0.
    for (std::size_t j = k; j-- > 0;) {
        double sum = t[j];
        for (std::size_t m = j + 1; m < k; ++m) sum -= a[j][m] * c[m];
        c[j] = sum / a[j][j];
    }
    return c;
}

TEST(GcpFit, AThirdOrderFitAgreesWithAnIndependentQRSolution) {
    std::mt19937 gen(30);
    std::uniform_real_distribution<double> u(0, 1000);
    std::normal_distribution<double> noise(0, 0.5);
    std::vector<double> ix, iy, tx, ty;
    for (int i = 0; i < 30; ++i) {
        const double x = u(gen), y = u(gen);
        ix.push_back(x);
        iy.push_back(y);
        // Large offsets with small terms up to the third order make the fit numerically hard. The
        // noise keeps the 30 points off any exact polynomial, so the ten coefficients are a true
        // least-squares answer.
        tx.push_back(350000 + 0.98 * x - 0.17 * y + 2e-5 * x * y - 3e-9 * x * x * y + noise(gen));
        ty.push_back(4100000 + 0.17 * x + 0.98 * y + 1e-5 * x * x + 4e-9 * y * y * y + noise(gen));
    }
    // The QR solution of the same standardised problem: the fit's own means
    // and standard deviations (its one-pass formulas lose digits at these
    // coordinates, which changes the standardised coefficients, not the
    // mapping), the design and the least squares solved independently.
    FitState fit;
    std::vector<double> residuals;
    ASSERT_TRUE(
        fitTransformation(ix, iy, tx, ty, PolynomialType::ThirdOrder, false, fit, residuals));
    std::vector<std::vector<double>> a;
    std::vector<double> zx, zy;
    for (std::size_t i = 0; i < ix.size(); ++i) {
        // The same standardisation as the fit's; without it the two sets of coefficients would
        // belong to different problems.
        const double x = (ix[i] - fit.meanFromX) / fit.sdFromX;
        const double y = (iy[i] - fit.meanFromY) / fit.sdFromY;
        // The order of the terms is part of the check, as coefficients are compared by index: 1,
        // x, y, x^2, xy, y^2, then the four cubic terms.
        a.push_back({1, x, y, x * x, x * y, y * y, x * x * x, x * x * y, x * y * y, y * y * y});
        zx.push_back((tx[i] - fit.meanToX) / fit.sdToX);
        zy.push_back((ty[i] - fit.meanToY) / fit.sdToY);
    }
    const auto cx = qrSolve(a, zx), cy = qrSolve(a, zy);
    // The tolerance is scaled by the largest coefficient, since a coefficient near 0 can be no
    // more exact than the system it was solved with.
    double largest = 0;
    for (std::size_t j = 0; j < 10; ++j)
        largest = std::max({largest, std::fabs(cx[j]), std::fabs(cy[j])});
    for (std::size_t j = 0; j < 10; ++j) {
        EXPECT_NEAR(fit.coefX[j], cx[j], 1e-9 * largest) << "a" << j;
        EXPECT_NEAR(fit.coefY[j], cy[j], 1e-9 * largest) << "b" << j;
    }
    // The residuals are the distances in target units from the fitted points.
    for (std::size_t i = 0; i < ix.size(); ++i) {
        // The fitted point is found from the QR coefficients in standard units and brought back to
        // target units before the distance is taken.
        double px = 0, py = 0;
        for (std::size_t j = 0; j < 10; ++j) {
            px += cx[j] * a[i][j];
            py += cy[j] * a[i][j];
        }
        const double d =
            std::hypot(fit.meanToX + fit.sdToX * px - tx[i], fit.meanToY + fit.sdToY * py - ty[i]);
        EXPECT_NEAR(residuals[i], d, 1e-6) << i;
    }
}

TEST(GcpFit, ApplyPolynomialIsTheTermSumBitForBit) {
    std::mt19937 gen(111);
    std::uniform_real_distribution<double> u(-3, 3);
    for (PolynomialType type :
         {PolynomialType::Affine, PolynomialType::SecondOrder, PolynomialType::ThirdOrder}) {
        // The state is filled in by hand, because the test is about evaluating a polynomial and
        // not about fitting one.
        FitState fit;
        fit.type = type;
        fit.meanToX = 500000.25, fit.sdToX = 1234.5, fit.meanToY = -42, fit.sdToY = 0.75;
        for (int j = 0; j < termCount(type); ++j) {
            fit.coefX.push_back(u(gen));
            fit.coefY.push_back(u(gen) * 1e-3);
        }
        for (int i = 0; i < 1000; ++i) {
            const double x0 = u(gen), y0 = u(gen);
            // Room for the ten terms of the third order; the lower orders use the first 3 or 6.
            double t[10];
            polynomialTerms(x0, y0, t);
            double px = 0, py = 0;
            for (int j = 0; j < termCount(type); ++j) {
                // Added one term at a time in index order. Floating-point sums depend on the
                // order, so a regrouped sum could differ in its last bit and fail the comparison
                // below.
                px = px + fit.coefX[static_cast<std::size_t>(j)] * t[j];
                py = py + fit.coefY[static_cast<std::size_t>(j)] * t[j];
            }
            const double ex = fit.meanToX + fit.sdToX * px, ey = fit.meanToY + fit.sdToY * py;
            // applyPolynomial overwrites its arguments, so it is given copies of the starting
            // point.
            double x = x0, y = y0;
            applyPolynomial(fit, x, y);
            // Comparing the bytes is stricter than ==, which takes 0 and -0 as equal.
            ASSERT_EQ(std::memcmp(&x, &ex, sizeof x), 0) << static_cast<int>(type) << " " << i;
            ASSERT_EQ(std::memcmp(&y, &ey, sizeof y), 0) << static_cast<int>(type) << " " << i;
        }
    }
    // Without coefficients (a failed fit) the point is 0, 0.
    FitState none;
    double x = 1, y = 2;
    applyPolynomial(none, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(GcpFit, TheSameFitTwiceGivesTheSameBits) {
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> u(0, 500);
    std::vector<double> ix, iy, tx, ty;
    for (int i = 0; i < 12; ++i) {
        ix.push_back(u(gen));
        iy.push_back(u(gen));
        tx.push_back(ix.back() * 0.5 + iy.back() * 0.01 + u(gen) * 0.001);
        ty.push_back(iy.back() * 2 - ix.back() * 0.02 + u(gen) * 0.001);
    }
    FitState a, b;
    std::vector<double> ra, rb;
    // Two separate states and residual lists, so nothing can be carried over from the first fit to
    // the second. The equality checks after the fits allow no tolerance.
    ASSERT_TRUE(fitTransformation(ix, iy, tx, ty, PolynomialType::SecondOrder, false, a, ra));
    ASSERT_TRUE(fitTransformation(ix, iy, tx, ty, PolynomialType::SecondOrder, false, b, rb));
    EXPECT_EQ(a.coefX, b.coefX);
    EXPECT_EQ(a.coefY, b.coefY);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(std::memcmp(&a.sdFromX, &b.sdFromX, sizeof(double)), 0);
    // The other statistics of the four points of a scale and a shift.
    FitState f;
    std::vector<double> r;
    ASSERT_TRUE(fitTransformation({0, 10, 0, 10}, {0, 0, 10, 10}, {100, 120, 100, 120},
                                  {200, 200, 220, 220}, PolynomialType::Affine, false, f, r));
    EXPECT_EQ(f.meanFromY, 5);
    EXPECT_EQ(f.meanToX, 110);
    EXPECT_NEAR(f.sdFromY, 5.7735, 1e-4);
    EXPECT_NEAR(f.sdToY, 11.547, 1e-3);
}

// A table from GCP lines (TAB-separated fields, CR LF).
GcpTable tableOf(const test::TempDir& dir, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    test::writeTextFile(dir / "t.txt", text);
    GcpTable t;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a table. The same t.txt is rewritten on each call; a table loaded
    // earlier keeps its rows.
    EXPECT_TRUE(t.loadGcpFile(dir / "t.txt"));
    return t;
}

class FitTable : public test::VectorFiles {};

TEST_F(FitTable, ResidualColumnsUnusedRowsAndFailures) {
    // Three affine GCPs: "0" in every row and in the RMSE box.
    GcpTable three = tableOf(dir, {"0\t0\t10\t20", "10\t0\t30\t21", "0\t10\t9\t40"});
    FitState fit;
    // After the type come two flags: whether to use the iterative inverse, and whether to fit from
    // image to target (true) or from target to image.
    ASSERT_TRUE(fitTable(three, PolynomialType::Affine, false, true, fit));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(three.row(r).residual, "0");
    EXPECT_EQ(three.rmseText(), "0");
    // Five rows, the second not used: "not used" in line 2, n = 4.
    GcpTable five = tableOf(
        dir, {"0\t0\t1\t1", "99\t99\t5\t5", "10\t0\t21\t1", "0\t10\t1\t22", "10\t10\t21.5\t22"});
    // Rows are counted from 0 here, so 1 is the line with 99, 99.
    five.toggleUsed(1);
    ASSERT_TRUE(fitTable(five, PolynomialType::Affine, false, true, fit));
    EXPECT_EQ(five.row(1).residual, kNotUsed);
    EXPECT_EQ(fit.meanFromX, 5);  // rows 1, 3, 4 and 5
    // The Y targets fit exactly. The X targets 1, 21, 1 and 21.5 miss a plane over the square by 1
    // - 21 - 1 + 21.5 = 0.5, which least squares shares out as 0.125 at each corner. Four equal
    // residuals have that same root mean square.
    for (int r : {0, 2, 3, 4}) EXPECT_EQ(five.row(r).residual, "0.125") << r;
    EXPECT_EQ(five.rmseText(), "0.125");
    EXPECT_TRUE(host.messages.empty());

    // GCPs on the line x = y: the normal matrix is singular. One message,
    // the residuals and RMSE empty, no coefficients left from the fit before.
    GcpTable line = tableOf(dir, {"0\t0\t5\t1", "1\t1\t7\t3", "2\t2\t6\t2", "3\t3\t9\t8"});
    // Makes sure there are coefficients from the fit before, or the checks for emptiness below
    // would prove nothing.
    ASSERT_FALSE(fit.coefX.empty());
    // With x equal to y in each row two columns of the design are the same, so their coefficients
    // cannot be told apart.
    EXPECT_FALSE(fitTable(line, PolynomialType::Affine, false, true, fit));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kMatrixNotInvertible);
    EXPECT_EQ(host.messages[0].title, kTitleError);
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_TRUE(fit.coefX.empty());
    EXPECT_TRUE(fit.coefY.empty());
    EXPECT_FALSE(fit.inverseOK);
    EXPECT_EQ(line.row(0).residual, "");
    EXPECT_EQ(line.rmseText(), "");

    // Nearly on one line: the direct inverse is well enough conditioned,
    // Gauss-Seidel does not converge in 25,001 sweeps.
    GcpTable near = tableOf(dir, {"0\t0.001\t100\t7", "1\t0.998\t102\t10", "2\t2\t104\t13",
                                  "3\t3.002\t106\t16", "4\t3.999\t108\t19"});
    host.clear();
    // The direct fit succeeds first and fills the state and the table. The iterative one then has
    // to clear what it left: no coefficients and an empty RMSE.
    EXPECT_TRUE(fitTable(near, PolynomialType::Affine, false, true, fit));
    EXPECT_FALSE(fitTable(near, PolynomialType::Affine, true, true, fit));
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{kIterationNotConverged});
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_TRUE(fit.coefX.empty());
    EXPECT_EQ(near.rmseText(), "");

    // One vertical line: the heading of the coordinate, with the exclamation.
    GcpTable vertical = tableOf(dir, {"5\t0\t1\t4", "5\t1\t2\t5", "5\t2\t3\t7"});
    host.clear();
    EXPECT_FALSE(fitTable(vertical, PolynomialType::Affine, false, true, fit));
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"The GCPs in use all have the same Image X value, so the "
                                       "transformation cannot be fitted."});
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    // Target to image: the same column is named by its own heading.
    host.clear();
    // The direction is reversed, so the constant column is now what is fitted to and not from. Its
    // standard deviation is 0 either way, and the fit is refused in both directions.
    EXPECT_FALSE(fitTable(vertical, PolynomialType::Affine, false, false, fit));
    EXPECT_NE(host.messageTexts()[0].find("same Image X value"), std::string::npos);
}

TEST_F(FitTable, TheEquationReportByteForByte) {
    // Used rows 1, 3 and 5 standardise exactly (means 0, 0, 500, 800;
    // standard deviations 1, 1, 10, 10): the coefficients are 0, 1, 0 and
    // 0, 0, 1. Rows 2 and 4 are not used; a value typed as 1.50 is 1.5.
    GcpTable t = tableOf(dir, {"-1\t0\t490\t800", "5\t6\t7\t8", "0\t1\t500\t810", "20\t30\t40\t50",
                               "1\t-1\t510\t790"});
    t.toggleUsed(1);
    t.toggleUsed(3);
    // Changes the Image Y of the second row from 6 to 1.5. The row is not in use, so the fit stays
    // the same and just the listing shows the new value.
    ASSERT_TRUE(t.setValue(1, 1, "1.50"));
    FitState fit;
    ASSERT_TRUE(fitTable(t, PolynomialType::Affine, false, true, fit));
    // The coefficients are listed by term number, and rows not in use stay in the list of GCPs
    // with "not used" as their residual. Each GCP line ends with a TAB before its CR LF, while the
    // RMSE line has no line end.
    EXPECT_EQ(equationReportText(t, fit, t.rmseText()),
              "Image Rectification\r\n"
              "\r\n"
              "Transformation Type: Affine Transformation (Linear)\r\n"
              "Equation Form: \r\n"
              "X' = a0 + a1X + a2Y\r\n"
              "Y' = b0 + b1X + b2Y\r\n"
              "\ta\t\tb\r\n"
              "0\t0\t0\r\n"
              "1\t1\t0\r\n"
              "2\t0\t1\r\n"
              "Note: coefficients have been standardized\r\n"
              "# of GCPs used:\t\t3\r\n"
              "Min. # of GCPs:\t\t3\r\n"
              "Recommended # of GCPs:\tat least 6 to 9\r\n"
              "\r\n"
              "Image X\tImage Y\t Target X\tTarget Y\tResidual\r\n"
              "-1\t0\t490\t800\t0\t\r\n"
              "5\t1.5\t7\t8\tnot used\t\r\n"
              "0\t1\t500\t810\t0\t\r\n"
              "20\t30\t40\t50\tnot used\t\r\n"
              "1\t-1\t510\t790\t0\t\r\n"
              "\r\n"
              "RMSE:\t0");
}

TEST_F(FitTable, TheThirdOrderReport) {
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) {
        // A plain grid of 4 columns and 3 rows has three different y values, and on those y^3 is a
        // combination of the lower powers, which makes the system singular. Adding i and i * i
        // moves the points off the grid.
        const double x = (i % 4) * 30 + i, y = (i / 4) * 40 + i * i;
        lines.push_back(formatDouble(x) + "\t" + formatDouble(y) + "\t" +
                        formatDouble(1000 + x + 1e-3 * x * y) + "\t" +
                        formatDouble(2000 + y - 1e-5 * x * x * x));
    }
    GcpTable t = tableOf(dir, lines);
    FitState fit;
    ASSERT_TRUE(fitTable(t, PolynomialType::ThirdOrder, false, true, fit));
    const std::string text = equationReportText(t, fit, t.rmseText());
    std::vector<std::string> out;
    std::size_t start = 0;
    // Splits at CR LF. The last line has no line end, so it is taken separately below.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    const std::string last = text.substr(start);
    // 7 lines up to the coefficient heading, 10 coefficients, 6 lines from the note to the GCP
    // heading, 10 GCPs and an empty line. The fixed indices below rest on this layout.
    ASSERT_EQ(out.size(), 7u + 10 + 6 + 10 + 1);
    EXPECT_EQ(out[2], "Transformation Type: Third-order Polynomial");
    EXPECT_EQ(out[4],
              "X' = a0 + a1X + a2Y + a3X^2 + a4XY + a5Y^2 + a6X^3 + a7X^2Y + a8XY^2 + a9Y^3");
    for (int i = 0; i < 10; ++i) {
        const std::string& l = out[static_cast<std::size_t>(7 + i)];
        EXPECT_EQ(l, std::to_string(i) + "\t" +
                         formatDouble(fit.coefX[static_cast<std::size_t>(i)]) + "\t" +
                         formatDouble(fit.coefY[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(out[18], "# of GCPs used:\t\t10");
    EXPECT_EQ(out[19], "Min. # of GCPs:\t\t10");
    EXPECT_EQ(out[20], "Recommended # of GCPs:\tat least 20 to 30");
    EXPECT_EQ(out[22], "Image X\tImage Y\t Target X\tTarget Y\tResidual");
    EXPECT_EQ(out[23].substr(0, 2), "0\t");
    EXPECT_EQ(out[32].back(), '\t');
    EXPECT_EQ(out[33], "");
    EXPECT_EQ(last, "RMSE:\t" + t.rmseText());
}

// Tests of the table and of whole runs. The table is a member, so it outlives the options that
// point to it.
class Rectify : public test::VectorFiles {
  protected:
    // An identity between image and target over 100 x 80 m: five GCPs.
    void identityGcps() {
        test::writeTextFile(dir / "gcp.txt",
                            "0\t0\t0\t0\r\n100\t0\t100\t0\r\n0\t80\t0\t80\r\n100\t80\t100\t80\r\n"
                            "50\t40\t50\t40\r\n");
        ASSERT_TRUE(table.loadGcpFile(dir / "gcp.txt"));
    }
    // Options that succeed with identityGcps() and an image named "img". A test changes the fields
    // it is about and leaves the others at their defaults.
    RectifyOptions base() {
        RectifyOptions o;
        o.inputName = "img";
        o.outputName = "out";
        o.gridResolution = "10";
        // Just the address is stored, so a file loaded into the table after this call still
        // counts.
        o.table = &table;
        return o;
    }
    GcpTable table;
};

TEST_F(Rectify, GcpFiles) {
    test::writeTextFile(dir / "a.txt",
                        "0500\t1.50\t2.5E3\t 7 \n1\t2\t3\t4\r5\t6\t7\t8\r\n \r\n9\t9\t9\t9");
    ASSERT_TRUE(table.loadGcpFile(dir / "a.txt"));
    // CR LF and a lone CR both end a line within the same file. The line with one blank ends the
    // table, so the row of nines is not read.
    EXPECT_EQ(table.gcpCount(), 3);
    EXPECT_EQ(table.usedCount(), 3);
    // Values are kept as numbers and written anew: "0500" shows as 500 and "2.5E3" as 2500.
    EXPECT_EQ(table.valueText(0, 0), "500");
    EXPECT_EQ(table.valueText(0, 1), "1.5");
    EXPECT_EQ(table.valueText(0, 2), "2500");
    // A heading line, a field that is not a number, and blanks where TABs belong are refused
    // alike.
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
    // A missing file and a missing folder give the same message.
    EXPECT_FALSE(table.loadGcpFile(dir / "missing.txt"));
    EXPECT_FALSE(table.loadGcpFile(dir / "none" / "a.txt"));
    EXPECT_EQ(texts(), (std::vector<std::string>{kGcpFileMissing, kGcpFileMissing}));
    table.toggleUsed(1);
    std::vector<double> ix, iy, tx, ty;
    table.readUsedGCPs(ix, iy, tx, ty);
    // The second of the three rows is switched off, so the first and third remain, in file order.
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
    // sqrt((0.09 + 0.16 + 0.25) / 3) = sqrt(0.1667) = 0.408, shown to three decimals.
    EXPECT_EQ(table.rmseText(), "0.408");
    EXPECT_EQ(residualText(0.1234), "0.123");
    host.clear();
    // Three GCPs are in use, but a second-order fit has six coefficients.
    EXPECT_FALSE(table.checkGCPMinimum(PolynomialType::SecondOrder));
    EXPECT_EQ(host.messages[0].title, "Warning!");
    EXPECT_EQ(host.messages[0].text, kTooFewGcps);
    table.clear();
    EXPECT_EQ(table.gcpCount(), 0);
}

TEST_F(Rectify, LineEndsBlankLinesAndASecondFile) {
    // The same five GCPs with CR LF, LF and CR line ends; a blank line after
    // the fifth ends the table whatever follows.
    const std::string lines[5] = {"1\t2\t3\t4", "5\t6\t7\t8", "9\t10\t11\t12", "13\t14\t15\t16",
                                  "17\t18\t19\t20"};
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text;
        for (const auto& l : lines) text += l + end;
        // The blank line consists of two blanks. The text after it would be an improper row, so
        // loading succeeds only if reading really stops there.
        text += std::string("  ") + end + "x\ty" + end;
        test::writeTextFile(dir / "ends.txt", text);
        GcpTable t;
        ASSERT_TRUE(t.loadGcpFile(dir / "ends.txt")) << texts()[0];
        ASSERT_EQ(t.gcpCount(), 5);
        EXPECT_EQ(t.usedCount(), 5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(t.valueText(r, c), std::to_string(r * 4 + c + 1));
    }
    // A second file replaces the first: its rows, all used, no fit results.
    test::writeTextFile(dir / "a.txt", "1\t2\t3\t4\r\n5\t6\t7\t8\r\n9\t1\t2\t3\r\n4\t4\t4\t5\r\n");
    test::writeTextFile(dir / "b.txt", "10\t20\t30\t40\r\n50\t60\t70\t80\r\n");
    ASSERT_TRUE(table.loadGcpFile(dir / "a.txt"));
    table.toggleUsed(0);
    // Three residuals for four rows, since the first has just been switched off.
    table.setFitResult({0.5, 0.5, 0.5});
    ASSERT_TRUE(table.loadGcpFile(dir / "b.txt"));
    EXPECT_EQ(table.gcpCount(), 2);
    // The row switched off in the first table must not leave its mark on the first row of the
    // second.
    EXPECT_EQ(table.usedCount(), 2);
    EXPECT_EQ(table.valueText(1, 3), "80");
    EXPECT_EQ(table.row(0).residual, "");
    EXPECT_EQ(table.rmseText(), "");
    // An empty file loads a table without rows.
    test::writeTextFile(dir / "empty.txt", "");
    ASSERT_TRUE(table.loadGcpFile(dir / "empty.txt"));
    EXPECT_EQ(table.gcpCount(), 0);
}

TEST_F(Rectify, AnIdentityFitReturnsTheInput) {
    std::vector<float> v(80);
    // 1, 3, 5 and so on up to 159: no two cells are equal, so a cell moved by one column or row is
    // noticed.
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
        // A box of 100 by 80 at a resolution of 10 gives the input's own grid. The output
        // positions then fall on the input positions, and bilinear weighting returns the input
        // too.
        EXPECT_EQ(h.cols, 10);
        EXPECT_EQ(h.rows, 8);
        const auto out = test::readDataFile(dir / "out.kuv");
        ASSERT_EQ(out.size(), v.size());
        // The tolerance covers the rounding of the fitted coefficients, which are not exactly 0
        // and 1.
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(out[i], v[i], 1e-4) << i;
        std::vector<std::string> status;
        // An event that clears the status is listed as an empty text, so one comparison covers the
        // captions and the clearing at the end.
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
    // Widths chosen to end on a half at a resolution of 20: 90 / 20 = 4.5 and 110 / 20 = 5.5. Half
    // to even gives 4, which is refused, and 6, which is accepted.
    writeImage("w90", 9, 10, std::vector<float>(90, 1), 100, 0, 90, 0);
    writeImage("w110", 11, 10, std::vector<float>(110, 1), 100, 0, 110, 0);
    identityGcps();
    test::writeTextFile(dir / "out.dep", "old");
    // Each case starts from options that work and spoils them in one respect, so the message can
    // be traced to that change. The first case spoils two fields to fix the order of the checks.
    struct Case {
        std::function<void(RectifyOptions&)> spoil;
        std::string message;
    };
    // The background is checked before the output name, so the first case, with both empty,
    // reports the background alone.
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
        // A refusal comes before the accept callback, before any status caption and before the old
        // output is touched.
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
    // Output sizes: 13 x 11, then one cell, one row, one column and a grid of
    // more rows than one block of threads takes, for each fit type.
    const int sizes[][2] = {{13, 11}, {1, 1}, {23, 1}, {1, 23}, {37, 41}};
    // The first 12 trials use the first size. The last 12 combine trial % 3 for the type with
    // trial % 4 for the size; as 3 and 4 have no common factor, each of the 12 pairs comes up
    // once.
    for (int trial = 0; trial < 24; ++trial) {
        const PolynomialType type = static_cast<PolynomialType>(trial % 3);
        std::vector<double> ix, iy, tx, ty, residuals;
        for (int i = 0; i < 16; ++i) {
            ix.push_back(u(gen) * 1000);
            iy.push_back(u(gen) * 800);
            const double a = 0.3;
            // A rotation with a scale and a small product term, so that the second- and
            // third-order fits have real curvature to model.
            tx.push_back(5000 + std::cos(a) * ix.back() * 1.2 - std::sin(a) * iy.back() +
                         1e-4 * ix.back() * iy.back());
            ty.push_back(9000 + std::sin(a) * ix.back() + std::cos(a) * iy.back() * 0.9 -
                         2e-7 * ix.back() * ix.back() * iy.back());
        }
        // Two fits are needed: the forward one places the corners and gives the output box, the
        // inverse one finds the input position of an output cell.
        FitState forward, inverse;
        ASSERT_TRUE(fitTransformation(ix, iy, tx, ty, type, false, forward, residuals));
        ASSERT_TRUE(fitTransformation(tx, ty, ix, iy, type, false, inverse, residuals));
        RectifyRunState s;
        s.inNorth = 800, s.inSouth = 0, s.inEast = 1000, s.inWest = 0;
        s.inCols = 10 + trial % 3;
        s.inRows = 8 + trial % 4;
        rectifyCorners(s, forward);
        // The size is set by hand and not derived from a resolution, which makes grids as small as
        // one cell possible.
        s.outCols = sizes[trial < 12 ? 0 : 1 + trial % 4][0];
        s.outRows = sizes[trial < 12 ? 0 : 1 + trial % 4][1];
        // The ring of kRingValue around the data lets a bilinear block reach past the edge without
        // leaving the array. The reference is never handed to the resampling.
        BorderedGrid reference = BorderedGrid::withRing(s.inCols, s.inRows, kRingValue);
        for (int r = 1; r <= s.inRows; ++r)
            for (int c = 1; c <= s.inCols; ++c) reference(c, r) = static_cast<float>(u(gen) * 100);
        const GridExtent out{s.maxTargetY, s.minTargetY, s.maxTargetX,
                             s.minTargetX, s.outCols,    s.outRows};
        const GridExtent in{800, 0, 1000, 0, s.inCols, s.inRows};
        // The thread count must not change a single bit of the result.
        for (const int threads : {1, 2, 0})
            for (bool bilinear : {false, true}) {
                const speed::ScopedThreadCount count(threads);
                // A fresh copy for each run, as the resampling may empty the input it is given.
                BorderedGrid input = reference;
                BorderedGrid grid(1, s.outCols, 1, s.outRows, 0.0f);
                ASSERT_TRUE(bilinear ? resampleBilinear(grid, input, -1, s, inverse)
                                     : resampleNearest(grid, input, -1, s, inverse));
                for (int r = 1; r <= s.outRows; ++r)
                    for (int c = 1; c <= s.outCols; ++c) {
                        // The plain way that serves as the reference: work out the position of
                        // this one cell, send it through the full inverse fit, and sample the
                        // untouched copy there.
                        double x = sampleX(out, c), y = sampleY(out, r);
                        transformPoint(inverse, x, y);
                        bool placed;
                        const float expected = resamplePoint(
                            reference, in,
                            bilinear ? ResampleMethod::Bilinear : ResampleMethod::Nearest, -1, x, y,
                            placed);
                        // The 4 bytes of the float are compared, so a difference in the last bit
                        // fails.
                        ASSERT_EQ(std::memcmp(&expected, &grid(c, r), 4), 0)
                            << trial << " threads " << threads << " " << c << "," << r;
                    }
            }
    }
}

// A mapping that hands out the given points of each row of an output grid
// over (0, 1) x (0, 1): the row is found from its y, since rows are mapped on
// several threads in any order.
RowMapping tablesRowByRow(const std::vector<std::vector<double>>& px,
                          const std::vector<std::vector<double>>& py) {
    // The tables are captured by reference and must outlive the mapping.
    return [&px, &py](double y, const double*, int n, double* inX, double* inY) {
        const auto rows = static_cast<double>(px.size());
        // Turns y back into a row index. For the third of 9 rows y is 1 - 2.5 / 9, so (1 - y) * 9
        // + 0.5 = 3, less 1 is index 2. lround takes up the rounding in y.
        const auto row = static_cast<std::size_t>(std::lround((1 - y) * rows + 0.5) - 1);
        for (int k = 0; k < n; ++k) {
            inX[k] = px[row][static_cast<std::size_t>(k)];
            inY[k] = py[row][static_cast<std::size_t>(k)];
        }
    };
}

// The row fill of the resampling core against its per-cell rule, bit for
// bit, on points that matter: random ones in and around the input, cell
// centres, the edges, halves between cells, and blocks that hold 999999.
TEST(ResamplingRows, TheRowFillEqualsThePerCellRule) {
    std::mt19937 gen(29115);
    // Reaches a fifth of the width and height beyond each side, so some points fall outside the
    // input.
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    // (130 - 10) / 12 = 10 and (80 - 20) / 8 = 7.5; the switch below uses these sizes.
    const GridExtent in{80, 20, 130, 10, 12, 8};  // cells 10 wide, 7.5 high
    BorderedGrid reference = BorderedGrid::withRing(in.cols, in.rows, kRingValue);
    for (int r = 1; r <= in.rows; ++r)
        for (int c = 1; c <= in.cols; ++c)
            reference(c, r) = static_cast<float>(u(gen) * 1000 - 200);
    // Two neighbouring cells inside the data hold the value of the ring, so the marker is met in
    // the interior and not just along the border.
    reference(5, 4) = kRingValue;
    reference(6, 4) = kRingValue;
    const int cols = 600, rows = 9;
    std::vector<std::vector<double>> px(rows), py(rows);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) {
            double x = in.west + u(gen) * (in.east - in.west);
            double y = in.south + u(gen) * (in.north - in.south);
            // The remainders 0 and 5 keep the random point. The others move one or both
            // coordinates to a special place.
            switch (k % 6) {
                case 1:  // a cell centre
                    // For k = 1 this is 10 + 1.5 * 10 = 25, the centre of the second column.
                    x = in.west + (1 + k % in.cols - 0.5) * 10;
                    y = in.north - (1 + r % in.rows - 0.5) * 7.5;
                    break;
                case 2:  // on an edge
                    // k % 4 alternates between 0 and 2 for these k, so both edges get their turn.
                    // y stays random and may lie outside.
                    x = k % 4 < 2 ? in.west : in.east;
                    break;
                case 3:
                    y = k % 4 < 2 ? in.south : in.north;
                    break;
                case 4:  // halfway between two cells' positions
                    // For k = 4 this is 10 + 4 * 10 = 50, the border between the cells centred at
                    // 45 and 55, where a nearest-neighbour choice is a tie.
                    x = in.west + (k % in.cols) * 10;
                    break;
                default:
                    break;
            }
            px[static_cast<std::size_t>(r)].push_back(x);
            py[static_cast<std::size_t>(r)].push_back(y);
        }
    // A unit box. The mapping uses y from it just to find the row and takes the positions from the
    // tables.
    const GridExtent out{1, 0, 1, 0, cols, rows};
    for (const int threads : {1, 2, 0})
        for (ResampleMethod m : {ResampleMethod::Nearest, ResampleMethod::Bilinear}) {
            const speed::ScopedThreadCount count(threads);
            BorderedGrid input = reference;
            BorderedGrid grid(1, cols, 1, rows, 0.0f);
            const RowMapping map = tablesRowByRow(px, py);
            ASSERT_TRUE(resampleGrid(grid, input, -9999, out, in, m, map, {}));
            int background = 0;
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    bool placed;
                    const float expected = resamplePoint(
                        reference, in, m, -9999, px[static_cast<std::size_t>(r - 1)][c - 1],
                        py[static_cast<std::size_t>(r - 1)][c - 1], placed);
                    ASSERT_EQ(std::memcmp(&expected, &grid(c, r), 4), 0)
                        << static_cast<int>(m) << " " << c << "," << r;
                    // Counts the cells that got the background, to prove below that points outside
                    // the input were really among those compared.
                    background += expected == -9999;
                }
            EXPECT_GT(background, 100);  // the cases happened
        }
    // A point that is not finite stops the grid.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        BorderedGrid grid(1, cols, 1, rows, 0.0f);
        // One bad point in the middle of the fifth row. The second pass puts infinity in the same
        // place, so there is one at a time.
        px[4][300] = bad;
        for (ResampleMethod m : {ResampleMethod::Nearest, ResampleMethod::Bilinear}) {
            BorderedGrid input = reference;
            EXPECT_FALSE(resampleGrid(grid, input, 0, out, in, m, tablesRowByRow(px, py), {}));
            // The input is released on failure as well, so a caller cannot use it again after a
            // refused grid.
            EXPECT_TRUE(input.empty());
        }
    }
}

// GCPs of a rotation by 0.3 and a scale over an image of 100 x 80.
std::string rotationGcps() {
    std::string text;
    const double a = 0.3;
    for (int i = 0; i < 6; ++i) {
        // Three columns by two rows: i = 4 gives (50, 80). Six points that follow one affine
        // mapping leave no residual but rounding.
        const double x = (i % 3) * 50, y = (i / 3) * 80;
        text += formatDouble(x) + "\t" + formatDouble(y) + "\t" +
                formatDouble(5000 + std::cos(a) * x * 1.2 - std::sin(a) * y) + "\t" +
                formatDouble(9000 + std::sin(a) * x + std::cos(a) * y * 1.2) + "\r\n";
    }
    return text;
}

TEST_F(Rectify, TheOutputGridItsEdgesAndItsBackground) {
    std::vector<float> v(80);
    // The values run from 1 to 7, so a minimum of -9999 in the output header can come only from
    // the background.
    for (int i = 0; i < 80; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(i % 7 + 1);
    writeImage("img", 10, 8, v, 80, 0, 100, 0);
    test::writeTextFile(dir / "gcp.txt", rotationGcps());
    ASSERT_TRUE(table.loadGcpFile(dir / "gcp.txt"));
    RectifyOptions o = base();
    o.backgroundValue = "-9999";
    // A resolution that need not divide the rotated box evenly, so the cell counts have to be
    // rounded.
    o.gridResolution = "7";
    o.resampling = Resampling::NearestNeighbor;
    ASSERT_TRUE(runRectification(o, {})) << texts()[0];
    // The edges are the corner box of the forward fit; the counts its
    // quotients by the resolution, half to even.
    std::vector<double> ix, iy, tx, ty, residuals;
    // Repeats the forward fit from the same table, so the expected box does not come from the run
    // itself.
    table.readUsedGCPs(ix, iy, tx, ty);
    FitState forward;
    ASSERT_TRUE(
        fitTransformation(ix, iy, tx, ty, PolynomialType::Affine, false, forward, residuals));
    RectifyRunState s;
    s.inNorth = 80, s.inSouth = 0, s.inEast = 100, s.inWest = 0;
    rectifyCorners(s, forward);
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "out.dep", h));
    // The expected edges take a trip through text, by formatDouble and back, so they can be
    // compared for equality with what the header gives.
    EXPECT_EQ(h.north, *parseNumber(formatDouble(s.maxTargetY)));
    EXPECT_EQ(h.south, *parseNumber(formatDouble(s.minTargetY)));
    EXPECT_EQ(h.east, *parseNumber(formatDouble(s.maxTargetX)));
    EXPECT_EQ(h.west, *parseNumber(formatDouble(s.minTargetX)));
    EXPECT_EQ(h.cols, static_cast<int>(roundHalfEven((s.maxTargetX - s.minTargetX) / 7)));
    EXPECT_EQ(h.rows, static_cast<int>(roundHalfEven((s.maxTargetY - s.minTargetY) / 7)));
    // The rotated corners leave background in the box; the header's
    // minimum comes from the data.
    EXPECT_EQ(h.min, -9999);
    EXPECT_EQ(h.max, 7);
    // The header goes straight to the writer: no template file.
    EXPECT_FALSE(exists("tmpFile9963.dep"));
    // Looks through the whole folder, so a temporary file under another name would be found too.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
}

TEST_F(Rectify, AnOutputNamingItsInputAndAFitRefusedInTheRun) {
    // With 4 in each cell any mix of neighbours is 4 again. The exact comparison below then tests
    // the overwriting and not the precision of the resampling.
    std::vector<float> v(80, 4.0f);
    writeImage("img", 10, 8, v, 80, 0, 100, 0);
    identityGcps();
    RectifyOptions o = base();
    o.outputName = "img";
    ASSERT_TRUE(runRectification(o, {})) << texts()[0];
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "img.dep", h));
    EXPECT_EQ(h.cols, 10);
    EXPECT_EQ(test::readDataFile(dir / "img.kuv"), v);

    // GCPs on one vertical line: refused by the forward fit before anything
    // is accepted or written.
    test::writeTextFile(dir / "line.txt", "5\t0\t1\t4\r\n5\t1\t2\t5\r\n5\t2\t3\t7\r\n");
    ASSERT_TRUE(table.loadGcpFile(dir / "line.txt"));
    test::writeTextFile(dir / "out.dep", "old");
    host.clear();
    bool accepted = false;
    // Starts again from base(), because the options still name "img" as the output.
    o = base();
    EXPECT_FALSE(runRectification(o, [&] { accepted = true; }));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(texts(), std::vector<std::string>{"The GCPs in use all have the same Image X value, "
                                                "so the transformation cannot be fitted."});
    EXPECT_EQ(bytes("out.dep"), "old");
    EXPECT_FALSE(exists("out.kuv"));
    EXPECT_TRUE(host.statusEvents.empty());
}

TEST(RectifyResampling, AFitThatCannotPlaceAPointStops) {
    // The state is filled in without rectifyCorners, as the broken fit below could give no usable
    // box.
    RectifyRunState s;
    s.inNorth = 80, s.inSouth = 0, s.inEast = 100, s.inWest = 0;
    s.inCols = 10, s.inRows = 8;
    s.minTargetX = 0, s.maxTargetX = 100, s.minTargetY = 0, s.maxTargetY = 80;
    s.outCols = 10, s.outRows = 8;
    FitState fit;
    fit.meanFromX = fit.meanFromY = fit.meanToX = fit.meanToY = 50;
    fit.sdFromX = fit.sdFromY = fit.sdToX = fit.sdToY = 30;
    // The infinite factor of Y makes the mapped x not finite, while y stays an ordinary number.
    fit.coefX = {0, 1, std::numeric_limits<double>::infinity()};
    fit.coefY = {0, 0, 1};
    // Set to true so that the refusal must come from the points themselves and not from this flag.
    fit.inverseOK = true;
    std::vector<std::string> captions;
    s.caption = [&](const std::string& t) { captions.push_back(t); };
    for (bool bilinear : {false, true}) {
        captions.clear();
        BorderedGrid input = BorderedGrid::withRing(10, 8, kRingValue);
        BorderedGrid out(1, 10, 1, 8, 0.0f);
        EXPECT_FALSE(bilinear ? resampleBilinear(out, input, 0, s, fit)
                              : resampleNearest(out, input, 0, s, fit));
        EXPECT_TRUE(input.empty());
        // The caption for resampling is shown before the bad point is met; the one for writing
        // must not follow.
        EXPECT_EQ(captions, std::vector<std::string>{kRectifyStatus});  // no writing stage
    }
    // A fit without coefficients places nothing either.
    fit.coefX.clear();
    fit.coefY.clear();
    BorderedGrid input = BorderedGrid::withRing(10, 8, kRingValue);
    BorderedGrid out(1, 10, 1, 8, 0.0f);
    EXPECT_FALSE(resampleNearest(out, input, 0, s, fit));
}

TEST_F(Rectify, AVectorFileThroughASecondOrderFit) {
    // X' = 2x + 0.01xy; Y' = y + 1000 + 0.01x(100 - x), which bends the
    // middle of the north edge 25 beyond the corners.
    std::string gcps;
    // Nine GCPs on a 3 x 3 grid for six coefficients. Both formulas are of second order, so the
    // fit reproduces them up to rounding.
    for (int i = 0; i < 9; ++i) {
        const double x = (i % 3) * 50, y = (i / 3) * 40;
        gcps += formatDouble(x) + "\t" + formatDouble(y) + "\t" +
                formatDouble(2 * x + 0.01 * x * y) + "\t" +
                formatDouble(y + 1000 + 0.01 * x * (100 - x)) + "\r\n";
    }
    test::writeTextFile(dir / "gcp.txt", gcps);
    ASSERT_TRUE(table.loadGcpFile(dir / "gcp.txt"));
    // The first record runs between two opposite corners. The second is one vertex in the middle
    // of the north edge, where the bend is greatest.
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
    // A vector file has no grid, so the run must accept both fields empty, although an image run
    // asks for them.
    o.gridResolution = o.backgroundValue = "";
    ASSERT_TRUE(runRectification(o, {})) << texts()[0];
    VectorFileReader r(dir / "lines.vtr");
    ASSERT_TRUE(r.isOpen());
    EXPECT_EQ(r.header().minValue, 1);
    EXPECT_EQ(r.header().maxValue, 9);
    // The corners give 1000..1080 north to south; the bent vertex widens it.
    EXPECT_NEAR(r.header().north, 1105, 1e-6);
    EXPECT_NEAR(r.header().south, 1000, 1e-6);
    // The north-east corner: 2 * 100 + 0.01 * 100 * 80 = 280.
    EXPECT_NEAR(r.header().east, 280, 1e-6);
    EXPECT_NEAR(r.header().west, 0, 1e-6);
    VectorFeatureRecord rec;
    ASSERT_EQ(r.next(rec), VectorFileReader::Next::Record);
    EXPECT_EQ(rec.value, 9);
    ASSERT_EQ(rec.vertexCount(), 2u);
    // Offset plus edge gives the coordinate. The offsets are floats, hence a wider tolerance than
    // for the edges.
    EXPECT_NEAR(rec.vertices[1].x + r.header().west, 2 * 100 + 0.01 * 100 * 80, 1e-3);
    EXPECT_NEAR(rec.vertices[1].y + r.header().south, 1080, 1e-3);
    ASSERT_EQ(r.next(rec), VectorFileReader::Next::Record);
    EXPECT_EQ(rec.value, 1);
    ASSERT_EQ(rec.vertexCount(), 1u);
    EXPECT_NEAR(rec.vertices[0].x + r.header().west, 100 + 0.01 * 50 * 80, 1e-3);
    // The raw offset from the south edge: 1105 - 1000. A header made from the corners alone would
    // end at 80 and leave this vertex outside.
    EXPECT_NEAR(rec.vertices[0].y, 105, 1e-3);  // inside its header, not clipped
    EXPECT_EQ(r.next(rec), VectorFileReader::Next::End);
}

}  // namespace
}  // namespace kuv
