#pragma once
// The frames the depression dialogs (fill, breaching, constrained breaching
// and impact reduction) share, at the same places: the input DEM with its
// "..." button, the output DEM name, the elevation-unit options, and the
// breaching dialogs' unit frame with its hidden controls.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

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

// The breaching dialogs' Frame3: the elevation-unit options and the form's
// breach-length controls, which stay hidden with their design values (the
// runs read them only for a blank test). `unitsLabelName` is the form name of
// the "(elevation units)" label, which differs between the forms.
struct BreachUnitFrame {
    QGroupBox* frame;
    UnitOptions units;
    QLabel* lengthLabel;
    QLineEdit* length;
    QLabel* depthLabel;
    QLineEdit* depth;
    QLabel* unitsLabel;
    QComboBox* lengthUnits;
};

inline BreachUnitFrame placeBreachUnitFrame(QWidget* dialog, const char* unitsLabelName) {
    using T = ToolDialog;
    BreachUnitFrame f;
    f.frame = T::place(new QGroupBox("Elevation Units:", dialog), "Frame3", 120, 1740, 5160, 1035);
    f.units = T::buildUnitOptions(f.frame, kDepressionUnits);
    f.lengthLabel =
        T::place(new QLabel("Maximum breach length:", f.frame), "Label1", 240, 330, 2000, 255);
    f.length = T::place(new QLineEdit("5", f.frame), "txtBreachLen", 2300, 330, 700, 285);
    f.depthLabel =
        T::place(new QLabel("Maximum breach depth:", f.frame), "Label2", 240, 645, 2000, 255);
    f.depth = T::place(new QLineEdit("10", f.frame), "txtMaxDepth", 2300, 645, 700, 285);
    f.unitsLabel =
        T::place(new QLabel("(elevation units)", f.frame), unitsLabelName, 3100, 645, 1500, 255);
    f.lengthUnits = T::place(new QComboBox(f.frame), "cboUnits", 3100, 330, 1500, 315);
    for (QWidget* hidden :
         {static_cast<QWidget*>(f.lengthLabel), static_cast<QWidget*>(f.length),
          static_cast<QWidget*>(f.depthLabel), static_cast<QWidget*>(f.depth),
          static_cast<QWidget*>(f.unitsLabel), static_cast<QWidget*>(f.lengthUnits)})
        hidden->hide();
    return f;
}

}  // namespace kuv::gui
