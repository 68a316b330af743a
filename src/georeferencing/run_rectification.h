#pragma once
// Rectification: a raster image or a vector file warped by a polynomial
// fitted to the ground control points of a GcpTable (image to target for
// the extent and the vertices; target to image for the raster's cells).

#include <functional>
#include <string>

#include "georeferencing/gcp_fit.h"
#include "georeferencing/gcp_table.h"
#include "georeferencing/run_projection.h"

namespace kuv {

struct RectifyOptions {
    GeoFileType fileType = GeoFileType::RasterImage;  // raster or vector
    std::string inputName;
    std::string outputName;
    std::string gridResolution;
    std::string backgroundValue = "0";
    PolynomialType type = PolynomialType::Affine;
    Resampling resampling = Resampling::Bilinear;
    bool iterative = false;
    // The dialog's table; the run's fits fill its residuals and RMSE.
    GcpTable* table = nullptr;
};

// Validates the entries, the GCPs, the input's header, both fits and the
// output size before `onAccepted`; then warps and writes the output
// ("Running: Image Rectification" meanwhile). Returns whether the output was
// written; every failure has been reported and writes nothing.
bool runRectification(RectifyOptions& options, const std::function<void()>& onAccepted);

// Fits the table's used GCPs image to target (or target to image) and puts
// the residuals and RMSE into the table; a failure is shown (exclamation
// or no icon, "An Error Has Occurred") and leaves them empty.
bool fitTable(GcpTable& table, PolynomialType type, bool iterative, bool imageToTarget,
              FitState& fit);

}  // namespace kuv
