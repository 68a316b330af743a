#pragma once
// The frames the depression dialogs (fill, breaching, constrained breaching
// and impact reduction) share, at the same places: the input DEM with its
// "..." button, the output DEM name, the elevation-unit options, and the
// breaching dialogs' unit frame with its hidden controls.

#include <functional>
#include <initializer_list>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"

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

// The dialog the four depression tools share: the input DEM with its "..."
// button (Frame1), the output name (Frame2), the elevation units (Frame3:
// the fill dialog's plain options or the breaching dialogs' frame with its
// hidden controls), the OK and Cancel pair, and the tab order through them.
// A tool adds its own Frame4 and chkFlats between the units and the buttons.
class DepressionDialog : public ToolDialog {
  public:
    // OK (and Enter in the output box): the tool's run.
    virtual void doYourThing() = 0;
    // "...": the file dialog, whose answer goes into txtDEM.
    void OpenFile() { openImageFile(txtDEM); }

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3 = nullptr;
    QRadioButton* optMeters = nullptr;
    QRadioButton* optDec = nullptr;
    QRadioButton* optCent = nullptr;
    QRadioButton* optFeet = nullptr;
    QCheckBox* chkFlats = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdExit = nullptr;
    // The breaching dialogs' hidden Frame3 controls (Label1, txtBreachLen,
    // Label2, txtMaxDepth, the units label, cboUnits).
    BreachUnitFrame breachUnits{};

  protected:
    DepressionDialog(const char* formName, const char* caption, int widthTwips, int heightTwips)
        : ToolDialog(formName, caption, widthTwips, heightTwips) {
        const FileFrame input = placeFileFrame(kDepressionInput, [this] { OpenFile(); });
        Frame1 = input.frame;
        txtDEM = input.box;
        cmdOpenFile = input.button;
        const FileFrame output = placeNameFrame(kDepressionOutput);
        Frame2 = output.frame;
        txtOutput = output.box;
    }

    // Frame3 with the unit options only.
    void placeUnitFrame() {
        Frame3 = place(new QGroupBox("Elevation Units:", this), "Frame3", 120, 1740, 5160, 1035);
        takeUnits(buildUnitOptions(Frame3, kDepressionUnits));
    }
    // Frame3 of the breaching dialogs, its hidden controls in `breachUnits`.
    void placeBreachingUnitFrame(const char* unitsLabelName) {
        breachUnits = placeBreachUnitFrame(this, unitsLabelName);
        Frame3 = breachUnits.frame;
        takeUnits(breachUnits.units);
    }
    // The OK and Cancel pair at `top` twips, and the tab order: the input,
    // its button, the output, the first unit option, `middle`, OK, Cancel.
    void placeButtons(int top, std::initializer_list<QWidget*> middle) {
        const OkCancel buttons = placeOkCancel({2655, top, 1215, 390}, "cmdExit",
                                               {4065, top, 1215, 390}, [this] { doYourThing(); });
        cmdOK = buttons.ok;
        cmdExit = buttons.cancel;
        QWidget* previous = txtDEM;
        for (QWidget* next : {static_cast<QWidget*>(cmdOpenFile), static_cast<QWidget*>(txtOutput),
                              static_cast<QWidget*>(optMeters)}) {
            setTabOrder(previous, next);
            previous = next;
        }
        for (QWidget* next : middle) {
            setTabOrder(previous, next);
            previous = next;
        }
        setTabOrder(previous, cmdOK);
        setTabOrder(cmdOK, cmdExit);
        connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    }

    UnitOptions units_;

  private:
    void takeUnits(const UnitOptions& units) {
        units_ = units;
        optMeters = units.optMeters;
        optDec = units.optDec;
        optCent = units.optCent;
        optFeet = units.optFeet;
    }
};

}  // namespace kuv::gui
