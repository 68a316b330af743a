#include "raster/legacy_image_io.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"
#include "raster/strip_reader.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// A value converted to the grid's element type: floating types take it as
// it is, integer types round half to even and clamp to their range.
template <class T>
T toElement(double v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        if (std::isnan(v)) return T{};
        const double r = roundHalfEven(v);
        if (r <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (r >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(r);
    }
}

// Significant digits of the minimum's text: the grid's own precision.
template <class T>
constexpr int minimumDigits() {
    return std::is_same_v<T, float> ? 7 : 15;
}

}  // namespace

template <class T>
bool readLegacyImage(const fs::path& headerPath, LegacyGrid<T>& grid, double borderValue,
                     double conversionFactor, int rows, int cols) {
    if (rows < 0 || cols < 0 || grid.empty() || grid.rows() != rows || grid.cols() != cols) {
        detail::reportReadFailure();
        return false;
    }
    const detail::StripReader reader({dataPathOf(headerPath)}, rows, cols);
    if (!reader.open()) {
        detail::reportReadFailure();
        return false;
    }
    // Strips of rows on the cores, each row read into a buffer of its
    // thread and converted into its grid row. The length is checked up
    // front; an I/O error in the middle of the file is reported with the
    // rows read so far already stored (keeping them out would need an
    // image-sized copy).
    const bool read = reader.read(
        0, rows,
        [&](long long i, float* const* values) {
            const float* row = values[0];
            T* out = grid.data() + grid.index(static_cast<int>(i) + 1, 1);
            if constexpr (std::is_same_v<T, int>) {
                // Label and level images hold whole numbers: a value that is a
                // whole number inside int's range converts exactly, as the
                // rounding would give it; any other goes through the rounding.
                if (conversionFactor == 1.0) {
                    for (int c = 0; c < cols; ++c) {
                        const float v = row[c];
                        if (v >= -2147483648.0f && v < 2147483648.0f) {
                            const int whole = static_cast<int>(v);
                            if (static_cast<float>(whole) == v) {
                                out[c] = whole;
                                continue;
                            }
                        }
                        out[c] = toElement<T>(static_cast<double>(v));
                    }
                    return;
                }
            }
            for (int c = 0; c < cols; ++c)
                out[c] = toElement<T>(static_cast<double>(row[c]) * conversionFactor);
        },
        detail::rowsPerReadStrip(cols));
    if (!read) {
        detail::reportReadFailure();
        return false;
    }
    const T border = toElement<T>(borderValue);
    for (int i = 0; i <= cols + 1; ++i) {
        grid(0, i) = border;
        grid(rows + 1, i) = border;
    }
    for (int i = 0; i <= rows + 1; ++i) {
        grid(i, 0) = border;
        grid(i, cols + 1) = border;
    }
    return true;
}

namespace {

// The legacy writer; `minimumText`, when given, is the header's minimum as
// the caller formed it (otherwise the block's own, in the grid's precision).
// The writer without its messages: the pair written to outHeader (its
// name already checked and made to end in ".dep"), or the fault.
template <class T>
LegacyWriteFault writeLegacyBlockQuietly(const HeaderTemplate& templ, const LegacyGrid<T>& grid,
                                         const fs::path& outHeader, int firstRow, int lastRow,
                                         int firstCol, int lastCol, std::string_view dataType,
                                         const std::optional<std::string>& minimumText) {
    const auto lines = templ.lines();
    if (!lines) return LegacyWriteFault::Template;
    const bool emptyBlock = firstRow > lastRow || firstCol > lastCol;
    if (!emptyBlock && (grid.empty() || firstRow < 0 || lastRow > grid.rows() + 1 || firstCol < 0 ||
                        lastCol > grid.cols() + 1))
        return LegacyWriteFault::Write;

    // The minimum keeps the grid's precision, the maximum is single; the
    // ±9999999 starting values remain only for a block without values.
    // Each row's first smallest and first largest value are found in strips
    // on the cores and combined in row order with the rule of the walk in
    // cell order (a later value replaces only a strictly smaller or larger
    // one), which gives the walk's values bit for bit; the rows are then
    // converted and written in blocks.
    bool any = false;
    T lo{}, hi{};
    const bool ok = detail::writeImagePair(
        outHeader,
        [&](std::ostream& out) {
            if (emptyBlock) return;
            const auto n = static_cast<std::size_t>(lastCol - firstCol + 1);
            struct RowRange {
                bool any = false;
                T lo{}, hi{};
            };
            const int blockRows = lastRow - firstRow + 1;
            std::vector<RowRange> rowRanges(static_cast<std::size_t>(blockRows));
            speed::forEachRowStrip(
                blockRows,
                [&](int first, int end) {
                    for (int i = first; i < end; ++i) {
                        const T* p = grid.data() + grid.index(firstRow + i, firstCol);
                        RowRange& rr = rowRanges[static_cast<std::size_t>(i)];
                        for (std::size_t c = 0; c < n; ++c) {
                            const T v = p[c];
                            // NaN and infinite cells stay out of the minimum and maximum.
                            if constexpr (std::is_floating_point_v<T>)
                                if (!std::isfinite(v)) continue;
                            if (!rr.any) {
                                rr.lo = rr.hi = v;
                                rr.any = true;
                            } else {
                                if (v < rr.lo) rr.lo = v;
                                if (v > rr.hi) rr.hi = v;
                            }
                        }
                    }
                },
                16);
            for (const RowRange& rr : rowRanges) {
                if (!rr.any) continue;
                if (!any) {
                    lo = rr.lo;
                    hi = rr.hi;
                    any = true;
                } else {
                    if (rr.lo < lo) lo = rr.lo;
                    if (rr.hi > hi) hi = rr.hi;
                }
            }
            detail::RowBlockWriter blocks(out, n);
            for (int r = firstRow; r <= lastRow && blocks.good(); ++r) {
                const T* p = grid.data() + grid.index(r, firstCol);
                float* row = blocks.nextRow();
                for (std::size_t c = 0; c < n; ++c) row[c] = static_cast<float>(p[c]);
            }
            blocks.flush();
        },
        [&] {
            const std::string minText =
                !any          ? formatSingle(kRangeSearchStart)
                : minimumText ? *minimumText
                : std::is_same_v<T, float>
                    ? formatHeaderSingle(static_cast<float>(lo))
                    : formatGeneral(static_cast<double>(lo), minimumDigits<T>());
            const std::string maxText =
                formatHeaderSingle(any ? static_cast<float>(hi) : -kRangeSearchStart);
            return detail::headerText("     ", minText, maxText, *lines, dataType);
        });
    return ok ? LegacyWriteFault::None : LegacyWriteFault::Write;
}

template <class T>
bool writeLegacyBlock(const HeaderTemplate& templ, const LegacyGrid<T>& grid, fs::path& outHeader,
                      int firstRow, int lastRow, int firstCol, int lastCol,
                      std::string_view dataType, const std::optional<std::string>& minimumText) {
    prepareLegacyOutputName(outHeader);
    const LegacyWriteFault fault = writeLegacyBlockQuietly(
        templ, grid, outHeader, firstRow, lastRow, firstCol, lastCol, dataType, minimumText);
    reportLegacyWriteFault(fault, templ.path(), outHeader);
    return fault == LegacyWriteFault::None;
}

}  // namespace

void reportLegacyWriteFault(LegacyWriteFault fault, const fs::path& templateHeader,
                            const fs::path& outHeader) {
    if (fault == LegacyWriteFault::Template)
        detail::reportTemplateFailure(templateHeader, outHeader);
    if (fault == LegacyWriteFault::Write) detail::reportWriteFailure(outHeader);
}

void prepareLegacyOutputName(fs::path& outHeader) {
    checkOutputName(outHeader, kLegacyNameCharacters);
    detail::ensureHeaderExtension(outHeader);
}

template <class T>
LegacyWriteFault writeLegacyImageQuietly(const HeaderTemplate& templ, const LegacyGrid<T>& grid,
                                         const fs::path& outHeader, int firstRow, int lastRow,
                                         int firstCol, int lastCol, std::string_view dataType) {
    return writeLegacyBlockQuietly(templ, grid, outHeader, firstRow, lastRow, firstCol, lastCol,
                                   dataType, std::nullopt);
}

template <class T>
bool writeLegacyImage(const HeaderTemplate& templ, const LegacyGrid<T>& grid, fs::path& outHeader,
                      int firstRow, int lastRow, int firstCol, int lastCol,
                      std::string_view dataType) {
    return writeLegacyBlock(templ, grid, outHeader, firstRow, lastRow, firstCol, lastCol, dataType,
                            std::nullopt);
}

bool writeLegacyImageRounded(const HeaderTemplate& templ, const LegacyGrid<float>& grid,
                             fs::path& outHeader, int firstRow, int lastRow, int firstCol,
                             int lastCol, double exactMinimum, std::string_view dataType) {
    return writeLegacyBlock(templ, grid, outHeader, firstRow, lastRow, firstCol, lastCol, dataType,
                            formatDouble(exactMinimum));
}

bool writeLegacyRowsRounded(const HeaderTemplate& templ, fs::path& outHeader, int rows, int cols,
                            int stripRows,
                            const std::function<bool(int first, int end, float* out)>& makeRows,
                            const std::function<void(int end)>& rowsDone,
                            const std::function<double()>& exactMinimum,
                            std::string_view dataType) {
    prepareLegacyOutputName(outHeader);
    const auto lines = readTemplate(templ, outHeader);
    if (!lines) return false;
    // Each row's first largest finite cell, found on the row's thread right
    // after it is made, and the rows combined in order with the walk's
    // strictly-larger rule, as writeLegacyBlock does for a grid.
    struct RowHigh {
        bool any = false;
        float hi = 0.0f;
    };
    bool any = false;
    float hi = 0.0f;
    bool stopped = false;
    const bool ok = detail::writeImagePair(
        outHeader,
        [&](std::ostream& out) {
            if (rows <= 0 || cols <= 0) {
                for (int r = 1; r <= rows && rowsDone; ++r) rowsDone(r);
                return;
            }
            const auto n = static_cast<std::size_t>(cols);
            const int strip = std::clamp(stripRows, 1, rows);
            std::vector<float> cells(static_cast<std::size_t>(strip) * n);
            std::vector<RowHigh> highs(static_cast<std::size_t>(strip));
            for (int first = 0; first < rows && out; first += strip) {
                const int end = std::min(rows, first + strip);
                std::atomic<bool> failed{false};
                speed::forEachRowStrip(
                    end - first,
                    [&](int from, int to) {
                        float* at = cells.data() + static_cast<std::size_t>(from) * n;
                        if (!makeRows(first + from, first + to, at)) {
                            failed.store(true, std::memory_order_relaxed);
                            return;
                        }
                        for (int i = from; i < to; ++i, at += n) {
                            RowHigh h;
                            for (std::size_t c = 0; c < n; ++c) {
                                const float v = at[c];
                                if (!std::isfinite(v)) continue;
                                if (!h.any || v > h.hi) h.hi = v;
                                h.any = true;
                            }
                            highs[static_cast<std::size_t>(i)] = h;
                        }
                    },
                    16);
                if (failed.load()) {
                    // The data file is left unfinished, so nothing is replaced.
                    stopped = true;
                    out.setstate(std::ios::badbit);
                    return;
                }
                for (int i = 0; i < end - first; ++i) {
                    const RowHigh& h = highs[static_cast<std::size_t>(i)];
                    if (!h.any) continue;
                    if (!any || h.hi > hi) hi = h.hi;
                    any = true;
                }
                out.write(reinterpret_cast<const char*>(cells.data()),
                          static_cast<std::streamsize>(static_cast<std::size_t>(end - first) * n *
                                                       sizeof(float)));
                if (rowsDone) rowsDone(end);
            }
        },
        [&] {
            const std::string minText =
                any ? formatDouble(exactMinimum()) : formatSingle(kRangeSearchStart);
            const std::string maxText = formatHeaderSingle(any ? hi : -kRangeSearchStart);
            return detail::headerText("     ", minText, maxText, *lines, dataType);
        });
    if (!ok && !stopped) detail::reportWriteFailure(outHeader);
    return ok;
}

template bool readLegacyImage<double>(const fs::path&, LegacyGrid<double>&, double, double, int,
                                      int);
template bool readLegacyImage<float>(const fs::path&, LegacyGrid<float>&, double, double, int, int);
template bool readLegacyImage<int>(const fs::path&, LegacyGrid<int>&, double, double, int, int);
template bool writeLegacyImage<double>(const HeaderTemplate&, const LegacyGrid<double>&, fs::path&,
                                       int, int, int, int, std::string_view);
template bool writeLegacyImage<float>(const HeaderTemplate&, const LegacyGrid<float>&, fs::path&,
                                      int, int, int, int, std::string_view);
template bool writeLegacyImage<int>(const HeaderTemplate&, const LegacyGrid<int>&, fs::path&, int,
                                    int, int, int, std::string_view);
template LegacyWriteFault writeLegacyImageQuietly<int>(const HeaderTemplate&,
                                                       const LegacyGrid<int>&, const fs::path&, int,
                                                       int, int, int, std::string_view);

}  // namespace kuv
