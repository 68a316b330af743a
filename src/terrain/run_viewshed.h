#pragma once
// The run procedures of the line-of-sight tools: the viewshed dialog's run
// and the terrain-attribute dialog's "Visibility Index" mode.

#include <filesystem>
#include <functional>
#include <string>

#include "raster/elevation_unit.h"
#include "terrain/local_attributes.h"
#include "terrain/viewshed.h"

namespace kuv {

// The box a refusal of the viewshed run sends the focus to.
enum class ViewshedBox { None, DEM, Observation, Row, Column, Height, Background };

// What the viewshed dialog's controls hold, as typed.
struct ViewshedOptions {
    std::string demName;     // txtDEM
    std::string outputName;  // txtOutput
    ElevationUnit unit = ElevationUnit::Meters;
    bool useImage = true;         // optImage (else optRowCol)
    std::string observationName;  // txtObservation
    std::string backgroundText = "0";
    std::string rowText;
    std::string columnText;
    std::string heightText = "1.75";
    ViewshedOutput output = ViewshedOutput::Boolean;

    // Set by a refused run: the box that takes the focus, and whether that
    // box is emptied.
    ViewshedBox focus = ViewshedBox::None;
    bool emptyFocusBox = false;
    // Set by the run: the output as written; empty when nothing was written.
    std::filesystem::path writtenOutput;
};

// Every check comes before `onAccepted` (the dialog hides): the names, the
// inputs' existence, the row and column, the height, the background, the
// DEM's cell size, the observation image's size and the station's place.
// A refused run writes nothing. Then "Running: Viewshed", the DEM read with
// the unit's multiplier, the stations (the image's cells other than the
// background, or the one typed cell), the computation, "Writing File" and
// the block write. True when the output was written.
bool runViewshed(ViewshedOptions& options, const std::function<void()>& onAccepted = {});

// The row check of "Visibility Index": the observer's height from the value
// box, "Invalid oberserver's height." (no icon) when it is no number.
bool checkVisibilityEntries(DepitRun& run);
// The mode procedure of "Visibility Index": the DEM read with the run's
// multiplier, the index of every cell, "Writing File" and the block write.
bool visibilityIndex(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                     DepitRun& run);

}  // namespace kuv
