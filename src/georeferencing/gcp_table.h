#pragma once
// The rectification's table of ground control points (GCPs): one row per
// GCP with its image X, image Y, target X and target Y, a use mark and the
// residual text of the last fit. Rows come only from a GCP file: one GCP a
// line, four numbers separated by TABs (blanks around them ignored), no
// header, reading ended by the first blank line or the end of the file.

#include <filesystem>
#include <string>
#include <vector>

#include "georeferencing/gcp_fit.h"

namespace kuv {

inline constexpr const char* kGcpFileMissing = "GCP file does not exist.";
inline constexpr const char* kImproperFileFormat = "Improper file format";
inline constexpr const char* kTooFewGcps =
    "There are too few GCPs to solve the transformation equations.";
inline constexpr const char* kValueMustBeNumber = "The value must be a number.";
inline constexpr const char* kNotUsed = "not used";
// The coordinate columns' headings, in column order.
inline constexpr const char* kGcpHeadings[4] = {"Image X", "Image Y", "Target X", "Target Y"};

class GcpTable {
  public:
    struct Row {
        double value[4] = {0, 0, 0, 0};  // image X, image Y, target X, target Y
        bool used = true;
        std::string residual;
    };

    int gcpCount() const { return static_cast<int>(rows_.size()); }
    int usedCount() const { return used_; }
    const Row& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }

    // Reads the file into a new table that replaces this one, every row
    // used, the residuals and the RMSE empty. A missing file or folder: "GCP
    // file does not exist." (exclamation); a line without four numbers:
    // "Improper file format" (no icon); both "An Error Has Occurred", and
    // the table stays as it was.
    bool loadGcpFile(const std::filesystem::path& file);
    void clear();
    void toggleUsed(int r);
    // A coordinate cell (column 0..3) set from typed text; a text that is not
    // a number shows "The value must be a number." and changes nothing.
    bool setValue(int r, int column, const std::string& text);
    // The cell as number text (15 significant digits).
    std::string valueText(int r, int column) const;

    // Fewer used rows than the type has terms: "There are too few GCPs to
    // solve the transformation equations." (no icon, "Warning!"); false.
    bool checkGCPMinimum(PolynomialType type) const;
    // The used rows' coordinates in row order.
    void readUsedGCPs(std::vector<double>& imageX, std::vector<double>& imageY,
                      std::vector<double>& targetX, std::vector<double>& targetY) const;

    // The residual column from a fit's residuals (one per used row, in row
    // order): "not used" beside unused rows, else the residual rounded to 3
    // decimals; the RMSE, the root mean square of the unrounded residuals,
    // likewise.
    void setFitResult(const std::vector<double>& residuals);
    void clearFitResult();
    const std::string& rmseText() const { return rmse_; }

  private:
    std::vector<Row> rows_;
    int used_ = 0;
    std::string rmse_;
};

// The equation report of a fit of the table (image to target): the type,
// the equation form, the standardised coefficients, the counts, every row
// with its residual and the RMSE; lines end in CR LF but the last.
std::string equationReportText(const GcpTable& table, const FitState& fit,
                               const std::string& rmseText);

// A residual or the RMSE as the table shows it: 3 decimals, half to even.
std::string residualText(double value);

}  // namespace kuv
