/*
 * Holds the control points between their file, the fit and the report. Loading fills the rows;
 * readUsedGCPs hands the used ones out as four parallel vectors, and setFitResult takes the
 * residuals back by walking the rows in the same order. No row index travels with the residuals,
 * so the use marks must not change between those two calls. The count of used rows is stored, not
 * computed, and loading, clearing and toggling keep it in step. Changing a value or a mark leaves
 * the texts of the previous fit standing until setFitResult or clearFitResult runs.
 */
#include "georeferencing/gcp_table.h"

#include <cmath>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/line_reader.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

// Scaling by 1000 turns the third decimal into the units digit for the rounding: 0.0625 becomes
// 62.5, the tie goes to the even 62, and the text is 0.062.
std::string residualText(double value) {
    return formatDouble(roundHalfEven(value * 1000) / 1000);
}

bool GcpTable::loadGcpFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!fileExists(file) || std::filesystem::is_directory(file, ec))
        return refuse(kTitleError, kGcpFileMissing);
    LineReader reader(file);
    if (!reader.isOpen()) return refuse(kTitleError, kGcpFileMissing);
    // Rows collect in a local vector and replace the table only after the last check, which is how
    // every failing exit leaves the old table whole.
    std::vector<Row> rows;
    std::string line;
    while (reader.next(line)) {
        // Text after the first blank line is not parsed, so notes may follow there. A file that
        // begins with a blank line loads as an empty table.
        if (trimmed(line).empty()) break;
        Row row;
        std::size_t start = 0;
        bool good = true;
        for (int f = 0; f < 4 && good; ++f) {
            // Three fields must end at a TAB, while the fourth takes the rest of the line;
            // anything behind a fourth TAB therefore reaches parseNumber as part of that field.
            const std::size_t tab = f < 3 ? line.find('\t', start) : std::string::npos;
            if (f < 3 && tab == std::string::npos) {
                good = false;
                break;
            }
            const std::string field = line.substr(start, f < 3 ? tab - start : std::string::npos);
            const auto v = parseNumber(field);
            // An infinity or NaN is refused too, because a single one would spread through the
            // sums of a least squares fit.
            if (!v || !std::isfinite(*v))
                good = false;
            else
                row.value[f] = *v;
            // After the fourth field tab is npos and the sum wraps to 0, which has no effect since
            // the loop ends there.
            start = tab + 1;
        }
        if (!good || reader.failed()) {
            host().message(MessageIcon::None, kTitleError, kImproperFileFormat);
            return false;
        }
        rows.push_back(row);
    }
    // The loop also ends when next() returns false, so a read failure has to be told from the end
    // of the file before the old rows are replaced.
    if (reader.failed()) {
        host().message(MessageIcon::None, kTitleError, kImproperFileFormat);
        return false;
    }
    rows_ = std::move(rows);
    // New rows start as used, so both counts agree; gcpCount() reads rows_, so this has to follow
    // the move.
    used_ = gcpCount();
    rmse_.clear();
    return true;
}

void GcpTable::clear() {
    rows_.clear();
    used_ = 0;
    rmse_.clear();
}

void GcpTable::toggleUsed(int r) {
    // The caller must pass a row from 0 to gcpCount() - 1; the index is not checked.
    Row& row = rows_[static_cast<std::size_t>(r)];
    row.used = !row.used;
    used_ += row.used ? 1 : -1;
}

bool GcpTable::setValue(int r, int column, const std::string& text) {
    const auto v = parseNumber(text);
    if (!v || !std::isfinite(*v)) return refuse(kTitleError, kValueMustBeNumber);
    rows_[static_cast<std::size_t>(r)].value[column] = *v;
    return true;
}

std::string GcpTable::valueText(int r, int column) const {
    return formatDouble(rows_[static_cast<std::size_t>(r)].value[column]);
}

bool GcpTable::checkGCPMinimum(PolynomialType type) const {
    // Equality is enough to solve: 6 used rows determine the 6 terms of a second-order polynomial,
    // but the surface then passes through the points and the residuals say nothing about accuracy.
    if (used_ >= termCount(type)) return true;
    host().message(MessageIcon::None, kTitleWarningBang, kTooFewGcps);
    return false;
}

void GcpTable::readUsedGCPs(std::vector<double>& imageX, std::vector<double>& imageY,
                            std::vector<double>& targetX, std::vector<double>& targetY) const {
    imageX.clear();
    imageY.clear();
    targetX.clear();
    targetY.clear();
    for (const Row& row : rows_) {
        if (!row.used) continue;
        imageX.push_back(row.value[0]);
        imageY.push_back(row.value[1]);
        targetX.push_back(row.value[2]);
        targetY.push_back(row.value[3]);
    }
}

void GcpTable::setFitResult(const std::vector<double>& residuals) {
    std::size_t i = 0;
    double sumSq = 0;
    for (Row& row : rows_) {
        // i advances on used rows only. With rows used, unused, used and residuals 3 and 4, the
        // texts become 3, "not used" and 4, and the RMSE is the root of 25 / 2, shown as 3.536.
        // Used rows beyond the end of a shorter vector also get "not used".
        if (!row.used || i >= residuals.size()) {
            row.residual = kNotUsed;
            continue;
        }
        const double r = residuals[i++];
        row.residual = residualText(r);
        sumSq += r * r;
    }
    // The divisor is the number of residuals taken, not reduced by the number of terms. With none
    // taken the text is empty, which avoids 0 / 0.
    rmse_ = i > 0 ? residualText(std::pow(sumSq / static_cast<double>(i), 0.5)) : std::string();
}

void GcpTable::clearFitResult() {
    // Blanks every row, unlike setFitResult with an empty vector, which would write "not used" in
    // each.
    for (Row& row : rows_) row.residual.clear();
    rmse_.clear();
}

std::string equationReportText(const GcpTable& table, const FitState& fit,
                               const std::string& rmseText) {
    struct TypeTexts {
        const char* name;
        const char* x;
        const char* y;
        const char* minimum;
        const char* recommended;
    };
    // Indexed by the numeric value of PolynomialType, so the entries must stay in the order of the
    // enum.
    static const TypeTexts kTypes[3] = {
        {"Affine Transformation (Linear)", "X' = a0 + a1X + a2Y", "Y' = b0 + b1X + b2Y", "3",
         "at least 6 to 9"},
        {"Second-order Polynomial", "X' = a0 + a1X + a2Y + a3X^2 + a4XY + a5Y^2",
         "Y' = b0 + b1X + b2Y + b3X^2 + b4XY + b5Y^2", "6", "at least 12 to 18"},
        {"Third-order Polynomial",
         "X' = a0 + a1X + a2Y + a3X^2 + a4XY + a5Y^2 + a6X^3 + a7X^2Y + a8XY^2 + a9Y^3",
         "Y' = b0 + b1X + b2Y + b3X^2 + b4XY + b5Y^2 + b6X^3 + b7X^2Y + b8XY^2 + b9Y^3", "10",
         "at least 20 to 30"},
    };
    const TypeTexts& t = kTypes[static_cast<int>(fit.type)];
    const std::string end = "\r\n";
    std::string r = "Image Rectification" + end + end;
    r += std::string("Transformation Type: ") + t.name + end;
    r += "Equation Form: " + end;
    r += std::string(t.x) + end + t.y + end;
    r += "\ta\t\tb" + end;
    // A failed fit has no coefficients, so the report then shows the column headings with no lines
    // below them.
    for (std::size_t i = 0; i < fit.coefX.size() && i < fit.coefY.size(); ++i)
        r += std::to_string(i) + "\t" + formatDouble(fit.coefX[i]) + "\t" +
             formatDouble(fit.coefY[i]) + end;
    // The coefficients belong to standardised coordinates: raw image coordinates put into the
    // equation form above do not give target coordinates.
    r += "Note: coefficients have been standardized" + end;
    r += "# of GCPs used:\t\t" + std::to_string(table.usedCount()) + end;
    r += std::string("Min. # of GCPs:\t\t") + t.minimum + end;
    r += std::string("Recommended # of GCPs:\t") + t.recommended + end + end;
    r += "Image X\tImage Y\t Target X\tTarget Y\tResidual" + end;
    for (int k = 0; k < table.gcpCount(); ++k) {
        for (int c = 0; c < 4; ++c) r += table.valueText(k, c) + "\t";
        r += table.row(k).residual + "\t" + end;
    }
    r += end + "RMSE:\t" + rmseText;
    return r;
}

}  // namespace kuv
