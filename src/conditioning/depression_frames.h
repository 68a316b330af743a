#pragma once
// The frames the depression dialogs (fill, breaching, constrained breaching
// and impact reduction) share, at the same places: the input DEM with its
// "..." button, the output DEM name and the elevation-unit options.

#include "dialogs/ToolDialog.h"

namespace kuv::gui {

inline const FileFrameLayout kDepressionInput = {
    "Input DEM:",          "Frame1",      {120, 60, 5160, 780}, "txtDEM",
    {120, 330, 4440, 345}, "cmdOpenFile", {4650, 330, 390, 345}};
inline const FileFrameLayout kDepressionOutput = {
    "Output DEM Name:", "Frame2", {120, 900, 5160, 780}, "txtOutput", {120, 330, 4920, 345}};
// The options stand in Frame3 ("Elevation Units:", 120, 1740, 5160, 1035).
inline const UnitLayout kDepressionUnits = {{"Meters", "Decimeters", "Centimeters", "Feet"},
                                            {240, 2640, 240, 2640},
                                            {330, 330, 645, 645},
                                            {2300, 2300, 2300, 2300},
                                            300};

}  // namespace kuv::gui
