#pragma once
// Small dense matrices of doubles for the least-squares fit of the
// rectification: product, transpose, the direct inverse (Gauss-Jordan
// elimination with partial pivoting on entries rounded to 15 significant
// digits, refused when singular or worse conditioned than 10^12) and the
// iterative one (Gauss-Seidel, column by column). Sums start at 0 and add in
// increasing index order. The routines report nothing themselves: the
// caller shows kMatrixNotInvertible or kIterationNotConverged.

#include <cstddef>
#include <functional>
#include <vector>

namespace kuv {

// "Matrix is not invertable." (no icon, "An Error Has Occurred").
inline constexpr const char* kMatrixNotInvertible = "Matrix is not invertable.";
// (no icon, "An Error Has Occurred").
inline constexpr const char* kIterationNotConverged =
    "The iterative method did not converge, so the equations were not solved.";

class Matrix {
  public:
    Matrix() = default;
    Matrix(int rows, int cols)
        : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows) * cols, 0.0) {}
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Entry (row, column), both counted from 1.
    double& operator()(int r, int c) { return cells_[index(r, c)]; }
    double operator()(int r, int c) const { return cells_[index(r, c)]; }

  private:
    std::size_t index(int r, int c) const {
        return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(c - 1);
    }
    int rows_ = 0, cols_ = 0;
    std::vector<double> cells_;
};

// result (rows x cols) = left (rows x inner) times right (inner x cols).
void matrixMultiply(const Matrix& left, const Matrix& right, Matrix& result, int inner, int rows,
                    int cols);
// dest (cols x rows) = the transpose of source (rows x cols).
void matrixTranspose(const Matrix& source, Matrix& dest, int rows, int cols);
// The inverse of the size x size matrix m into result; false, with result
// untouched, when m is singular or its condition number exceeds 10^12.
bool matrixInverse(const Matrix& m, Matrix& result, int size);
// The inverse column by column by solveIterative (tolerance 1e-12);
// `columnDone` is told after each column. False at the first column that
// did not converge (result then incomplete).
bool matrixInverseIterative(const Matrix& m, Matrix& result, int size,
                            const std::function<void(int column, int size)>& columnDone = {});
// Gauss-Seidel from a zero start, at most 25,001 sweeps; true when the sum
// of the squared changes of a sweep fell to `tolerance` with every value
// finite. `sweeps`, when given, gets the number of sweeps made.
bool solveIterative(const Matrix& m, std::vector<double>& x, const std::vector<double>& b, int size,
                    double tolerance, int* sweeps = nullptr);

}  // namespace kuv
