/*
 * Builds the mass accumulation dialog and turns its entries into one run of the tool. The
 * constructor lays out the controls and ties them to their handlers: file buttons and double
 * clicks fill an input box, the method options show or hide p, and OK or Enter in the output box
 * calls doYourThing. That method takes the entries through options(), hands them to
 * runMassAccumulation, then closes the dialog or gives it back, depending on how far the run came.
 */
#include "hydrology/frmChemAccum.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/child_windows.h"
#include "dialogs/form_controls.h"
#include "host/host.h"
#include "hydrology/run_mass_accumulation.h"

namespace kuv::gui {

frmChemAccum::frmChemAccum()
    : ToolDialog("frmChemAccum", "Mass Accumulation", kClientWidth, kClientHeight) {
    // The four numbers are left, top, width and height within the parent, so the rows below count
    // from the corner of Frame6: a box starts at 1680 and ends at 5760, which leaves 60 before its
    // button at 5820.
    Frame6 = place(new QGroupBox("Inputs and Outputs:", this), "Frame6", 120, 60, 6360, 2580);
    struct FileRow {
        const char* label;
        const char* labelName;
        const char* box;
        const char* button;
        int top;
    };
    const FileRow rows[] = {
        {"Input DEM:", "Label1", "txtDEM", "cmdOpenFile1", 300},
        {"Loading:", "Label2", "txtLoading", "cmdOpenFile2", 720},
        {"Efficiency:", "Label4", "txtEfficiency", "cmdOpenFile4", 1140},
    };
    QLineEdit* boxes[3];
    QPushButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        const FileRow& row = rows[i];
        place(new QLabel(row.label, Frame6), row.labelName, 120, row.top + 30, 1500, 255);
        boxes[i] = place(new QLineEdit(Frame6), row.box, 1680, row.top, 4080, 315);
        buttons[i] = place(new QPushButton("...", Frame6), row.button, 5820, row.top, 375, 315);
        // The handlers outlive this constructor, so they hold a copy of the pointer; a reference
        // into boxes would dangle once the constructor returns.
        QLineEdit* box = boxes[i];
        connect(buttons[i], &QPushButton::clicked, this, [this, box] { openImageFile(box); });
        openOnDoubleClick(box, [this, box] { openImageFile(box); });
    }
    // The indexes follow the order of rows, so moving a row there means changing them here too.
    txtDEM = boxes[0];
    txtLoading = boxes[1];
    txtEfficiency = boxes[2];
    cmdOpenFile1 = buttons[0];
    cmdOpenFile2 = buttons[1];
    cmdOpenFile4 = buttons[2];

    place(new QLabel("DEM Elevation Units:", Frame6), "Label6", 120, 1590, 1800, 255);
    units_ = buildUnitOptions(Frame6, {{"Meters", "Decimeters", "Centimeters", "Feet"},
                                       {1950, 2910, 4140, 5460},
                                       {1560, 1560, 1560, 1560},
                                       {930, 1200, 1290, 720},
                                       255});
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;
    place(new QLabel("Output File Name:", Frame6), "Label5", 120, 2040, 1500, 255);
    txtOutput = place(new QLineEdit(Frame6), "txtOutput", 1680, 2010, 4080, 315);

    Frame1 = place(new QGroupBox("Options:", this), "Frame1", 120, 2700, 6360, 840);
    optD8 = place(new QRadioButton("D8", Frame1), "optD8", 240, 360, 900, 255);
    optDinf = place(new QRadioButton("Dinf", Frame1), "optDinf", 1260, 360, 900, 255);
    optFD8 = place(new QRadioButton("FD8", Frame1), "optFD8", 2280, 360, 900, 255);
    // setChecked does not emit clicked, so methodClicked does not run here and the p controls are
    // hidden by hand below to match D8.
    optD8->setChecked(true);
    lblPValue = place(new QLabel("p:", Frame1), "lblPValue", 3420, 390, 300, 255);
    txtPValue = place(new QLineEdit("1.1", Frame1), "txtPValue", 3750, 330, 720, 315);
    txtPValue->setAlignment(Qt::AlignRight);
    lblPValue->setVisible(false);
    txtPValue->setVisible(false);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 3900, 3690, 1215, 375);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 5265, 3690, 1215, 375);
    cmdOK->setDefault(false);

    setTabOrder(txtDEM, cmdOpenFile1);
    setTabOrder(cmdOpenFile1, txtLoading);
    setTabOrder(txtLoading, cmdOpenFile2);
    setTabOrder(cmdOpenFile2, txtEfficiency);
    setTabOrder(txtEfficiency, cmdOpenFile4);
    setTabOrder(cmdOpenFile4, optMeters);
    setTabOrder(optMeters, txtOutput);
    setTabOrder(txtOutput, optD8);
    setTabOrder(optD8, txtPValue);
    setTabOrder(txtPValue, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    // Cancel does nothing during a run, so it cannot unload the dialog while doYourThing is still
    // at work.
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        if (running()) return;
        unload();
    });
    connect(optD8, &QRadioButton::clicked, this, [this] { methodClicked(false); });
    connect(optDinf, &QRadioButton::clicked, this, [this] { methodClicked(false); });
    connect(optFD8, &QRadioButton::clicked, this, [this] { methodClicked(true); });
}

MassAccumulationOptions frmChemAccum::options() const {
    MassAccumulationOptions o;
    o.demName = toBytes(txtDEM->text());
    o.loadingName = toBytes(txtLoading->text());
    o.efficiencyName = toBytes(txtEfficiency->text());
    o.outputName = toBytes(txtOutput->text());
    o.unitFactor = units_.multiplier();
    // D8 is what remains when neither other option is checked. The text of p goes along for each
    // method, though its box shows only for FD8.
    o.method = optFD8->isChecked()    ? MassMethod::FD8
               : optDinf->isChecked() ? MassMethod::DInfinity
                                      : MassMethod::D8;
    o.pText = toBytes(txtPValue->text());
    return o;
}

void frmChemAccum::doYourThing() {
    // Becomes null if the dialog is destroyed while the tool runs, so it is tested before the
    // dialog is touched again.
    QPointer<frmChemAccum> self(this);
    guardedRun(cmdOK, [&] {
        // Read once, so that hiding and closing follow the same answer even if the setting changes
        // during the run.
        const bool keepOpen = keepDialogsOpen();
        MassAccumulationOptions o = options();
        // Set by the callback. It tells a refused run (accepted false, dialog not hidden by it)
        // from one that passed the checks but wrote nothing (accepted true, written false).
        bool accepted = false;
        const bool written = runMassAccumulation(o, [&] {
            accepted = true;
            if (self) hideForRun(keepOpen);
        });
        if (!self || !accepted) return;
        if (!written) {
            // A failed run gives the entries back to the user.
            frameOf(this)->show();
            return;
        }
        if (!keepOpen) unload();
    });
}

void frmChemAccum::methodClicked(bool fd8) {
    txtPValue->setVisible(fd8);
    lblPValue->setVisible(fd8);
}

}  // namespace kuv::gui
