/*
 * Builds the dialog for the rate of downslope change and runs the tool on its three file names.
 * OK, or Enter in either input box, calls calcDownslopeChange, which reads the names through
 * options() and stays on screen during the run, with Cancel disabled, until the result decides
 * whether it closes.
 */
#include "hydrology/frmDownslopeChange.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "dialogs/child_windows.h"
#include "hydrology/run_downslope_change.h"

namespace kuv::gui {

frmDownslopeChange::frmDownslopeChange()
    : ToolDialog("frmDownslopeChange", "Rate of Downslope Change", kClientWidth, kClientHeight) {
    Frame1 = place(new QGroupBox("Input DEM:", this), "Frame1", 120, 60, 4455, 705);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 270, 3780, 315);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 3960, 270, 375, 315);
    Frame2 = place(new QGroupBox("Attribute Image:", this), "Frame2", 120, 825, 4455, 705);
    txtStreams = place(new QLineEdit(Frame2), "txtStreams", 120, 270, 3780, 315);
    cmdOpen2 = place(new QPushButton("...", Frame2), "cmdOpen2", 3960, 270, 375, 315);
    Frame3 = place(new QGroupBox("Output Image Name:", this), "Frame3", 120, 1590, 4455, 705);
    txtOutput = place(new QLineEdit(Frame3), "txtOutput", 120, 270, 4215, 315);
    cmdOK = place(new QPushButton("OK", this), "cmdOK", 1995, 2520, 1215, 375);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 3360, 2520, 1215, 375);
    cmdOK->setDefault(false);

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtStreams);
    setTabOrder(txtStreams, cmdOpen2);
    setTabOrder(cmdOpen2, txtOutput);
    setTabOrder(txtOutput, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    // The first pair fixes the element type, so the second can be a plain braced list. The pointer
    // is copied to b because a structured binding cannot be captured before C++20.
    for (auto [box, button] : {std::pair{txtDEM, cmdOpenFile}, {txtStreams, cmdOpen2}}) {
        QLineEdit* b = box;
        connect(button, &QPushButton::clicked, this, [this, b] { openImageFile(b); });
        openOnDoubleClick(b, [this, b] { openImageFile(b); });
        connect(b, &QLineEdit::returnPressed, this, [this] { calcDownslopeChange(); });
    }
    connect(cmdOK, &QPushButton::clicked, this, [this] { calcDownslopeChange(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        if (running()) return;
        unload();
    });
}

DownslopeChangeOptions frmDownslopeChange::options() const {
    DownslopeChangeOptions o;
    o.demName = toBytes(txtDEM->text());
    o.attributeName = toBytes(txtStreams->text());
    o.outputName = toBytes(txtOutput->text());
    return o;
}

void frmDownslopeChange::calcDownslopeChange() {
    // Becomes null if the dialog is destroyed during the run; without the test below, cmdExit
    // would be used after it was deleted.
    QPointer<frmDownslopeChange> self(this);
    guardedRun(cmdOK, [&] {
        DownslopeChangeOptions o = options();
        cmdExit->setEnabled(false);
        // The qualifier is needed: inside the class the bare name finds this method, which hides
        // the function in kuv.
        const bool written = kuv::calcDownslopeChange(o);
        if (!self) return;
        cmdExit->setEnabled(true);
        // A run that wrote nothing leaves the dialog open with its entries, whatever the setting
        // says.
        if (written && !keepDialogsOpen()) unload();
    });
}

}  // namespace kuv::gui
