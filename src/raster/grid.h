#pragma once
// Grids of cells held in one contiguous block, rows contiguous.
//
// Grid<T> is indexed (column, row) over caller-chosen bounds, columns
// colLo..colHi and rows rowLo..rowHi, the column varying fastest. The usual
// bounds are 0..cols+1 and 0..rows+1: image cell (c, r), counted from 1, is
// grid cell (c, r), and the outer ring holds a border value so neighbourhood
// code needs no edge tests. BorderedGrid is the single-precision grid every
// tool reads its images into; pointer grids are Grid<std::uint8_t>.
//
// LegacyGrid<T> is the general-value grid of the older tools, indexed
// (row, column), with rows 0..rows+1 and columns 0..cols+1.
//
// Hot loops should index by offset (index(), data()) rather than through
// operator().

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/grid_memory.h"

namespace kuv {

template <class T>
class Grid {
  public:
    Grid() = default;
    Grid(int colLo, int colHi, int rowLo, int rowHi, T fill = T{}) {
        allocate(colLo, colHi, rowLo, rowHi, fill);
    }
    // A grid for an image of cols × rows cells with a one-cell ring:
    // columns 0..cols+1, rows 0..rows+1.
    static Grid withRing(int cols, int rows, T fill = T{}) {
        return Grid(0, cols + 1, 0, rows + 1, fill);
    }

    // A grid whose cells are left unset, for a caller that sets every cell
    // before any is read (an image read into it, then its ring): the cells
    // are not written twice, and their pages are first touched by whoever
    // sets them (the reader's threads) rather than by a fill on one thread.
    static Grid withRingUnset(int cols, int rows) {
        Grid g;
        g.allocateUnset(0, cols + 1, 0, rows + 1);
        return g;
    }
    void allocateUnset(int colLo, int colHi, int rowLo, int rowHi) {
        assert(colHi >= colLo - 1 && rowHi >= rowLo - 1);
        colLo_ = colLo;
        colHi_ = colHi;
        rowLo_ = rowLo;
        rowHi_ = rowHi;
        cells_.clear();
        cells_.resize(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()));
    }

    void allocate(int colLo, int colHi, int rowLo, int rowHi, T fill = T{}) {
        assert(colHi >= colLo - 1 && rowHi >= rowLo - 1);
        colLo_ = colLo;
        colHi_ = colHi;
        rowLo_ = rowLo;
        rowHi_ = rowHi;
        cells_.assign(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()), fill);
    }
    // Frees the cells; the grid is empty afterwards.
    void release() {
        cells_.clear();
        cells_.shrink_to_fit();
        colLo_ = rowLo_ = 0;
        colHi_ = rowHi_ = -1;
    }

    bool empty() const { return cells_.empty(); }
    int colLo() const { return colLo_; }
    int colHi() const { return colHi_; }
    int rowLo() const { return rowLo_; }
    int rowHi() const { return rowHi_; }
    // Number of columns and rows including the ring.
    int width() const { return colHi_ - colLo_ + 1; }
    int height() const { return rowHi_ - rowLo_ + 1; }
    // Number of interior columns and rows (the ring excluded).
    int cols() const { return width() - 2; }
    int rows() const { return height() - 2; }
    bool contains(int c, int r) const {
        return c >= colLo_ && c <= colHi_ && r >= rowLo_ && r <= rowHi_;
    }

    std::size_t index(int c, int r) const {
        assert(contains(c, r));
        return static_cast<std::size_t>(r - rowLo_) * static_cast<std::size_t>(width()) +
               static_cast<std::size_t>(c - colLo_);
    }
    T& operator()(int c, int r) { return cells_[index(c, r)]; }
    const T& operator()(int c, int r) const { return cells_[index(c, r)]; }

    T* data() { return cells_.data(); }
    const T* data() const { return cells_.data(); }
    std::size_t size() const { return cells_.size(); }
    // First cell of row r (column colLo).
    T* rowPtr(int r) { return cells_.data() + index(colLo_, r); }
    const T* rowPtr(int r) const { return cells_.data() + index(colLo_, r); }
    void fill(T v) { std::fill(cells_.begin(), cells_.end(), v); }

    // Sets every ring cell (first and last column and row) to v.
    void setRing(T v) {
        if (empty()) return;
        for (int r = rowLo_; r <= rowHi_; ++r) {
            (*this)(colLo_, r) = v;
            (*this)(colHi_, r) = v;
        }
        for (int c = colLo_; c <= colHi_; ++c) {
            (*this)(c, rowLo_) = v;
            (*this)(c, rowHi_) = v;
        }
    }

  private:
    int colLo_ = 0, colHi_ = -1, rowLo_ = 0, rowHi_ = -1;
    std::vector<T, GridAllocator<T>> cells_;
};

using BorderedGrid = Grid<float>;
using PointerGrid = Grid<std::uint8_t>;

template <class T>
class LegacyGrid {
  public:
    LegacyGrid() = default;
    // Rows 0..rows+1, columns 0..cols+1.
    LegacyGrid(int rows, int cols, T fill = T{}) { allocate(rows, cols, fill); }

    void allocate(int rows, int cols, T fill = T{}) {
        rows_ = rows;
        cols_ = cols;
        cells_.assign(static_cast<std::size_t>(rows + 2) * static_cast<std::size_t>(cols + 2),
                      fill);
    }
    void release() {
        cells_.clear();
        cells_.shrink_to_fit();
        rows_ = cols_ = 0;
    }
    bool empty() const { return cells_.empty(); }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    std::size_t index(int r, int c) const {
        assert(r >= 0 && r <= rows_ + 1 && c >= 0 && c <= cols_ + 1);
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_ + 2) +
               static_cast<std::size_t>(c);
    }
    T& operator()(int r, int c) { return cells_[index(r, c)]; }
    const T& operator()(int r, int c) const { return cells_[index(r, c)]; }
    T* data() { return cells_.data(); }
    const T* data() const { return cells_.data(); }

  private:
    int rows_ = 0, cols_ = 0;
    std::vector<T, GridAllocator<T>> cells_;
};

}  // namespace kuv
