/*
 * Builds a dialog whose controls serve several processing modes and passes what they hold to
 * runDepit. The constructor creates every control once, in a default layout with the mask group
 * and the diagonal box hidden. OK leads to doYourThing, which gathers the controls through
 * options() and runs the mode named by the dialog's tag. The two file buttons share one path:
 * openFor records in whichBox who asked, and OpenFile's answer handler reads that mark to choose
 * the box to fill.
 */
#include "terrain/frmDepit.h"

#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kuv::gui {

namespace {

constexpr const char* kImageFilter = "|KUV Image File (*.dep)|";
constexpr const char* kVectorFilter = "|KUV Vector File (*.vtr)|";

}  // namespace

std::string depitFileFilter(const QString& caption) {
    // The exact caption picks the filter, so the window title must be set before a file is asked
    // for.
    return caption == QStringLiteral("Create TIN") ? kVectorFilter : kImageFilter;
}

frmDepit::frmDepit() : ToolDialog("frmDepit", "Remove Single-Pixel Pits", 4455, 4470) {
    chkDiag = place(new QCheckBox("Include diagonals", this), "chkDiag", 360, 1920, 3000, 255);
    // Hidden but still read: options() passes the checked state on whether or not the box is
    // shown.
    chkDiag->setChecked(true);
    chkDiag->hide();

    // This group, chkDiag and Frame3 all start at height 1920 and take turns in the same place.
    // The tallest, this one, ends at 1920 + 1905 = 3825, just above the buttons at 3960.
    frameMask = place(new QGroupBox("Options:", this), "frameMask", 300, 1920, 3855, 1905);
    chkStats = place(new QCheckBox("Generate network statistics", frameMask), "chkStats", 240, 1440,
                     3495, 255);
    chkStats->setChecked(true);
    optNo = place(new QRadioButton("No", frameMask), "optNo", 2760, 240, 735, 255);
    optYes = place(new QRadioButton("Yes", frameMask), "optYes", 2040, 240, 675, 255);
    // Matches the starting state of the mask controls, which are not hidden individually. Yes and
    // No exclude each other because they share a parent.
    optYes->setChecked(true);
    txtStreamValue = place(new QLineEdit(frameMask), "txtStreamValue", 2520, 1080, 375, 285);
    txtStreamValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A signed decimal number: a sign, digits and one point ("-" and "."
    // alone while typing).
    txtStreamValue->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[+-]?[0-9]*\\.?[0-9]*")), txtStreamValue));
    txtMask = place(new QLineEdit(frameMask), "txtMask", 120, 600, 3135, 315);
    cmdOpen2 = place(new QPushButton("...", frameMask), "cmdOpen2", 3300, 600, 435, 315);
    Label2 = place(new QLabel("Use stream mask?", frameMask), "Label2", 120, 240, 1845, 255);
    Label1 =
        place(new QLabel("Value of streams in mask:", frameMask), "Label1", 120, 1095, 2355, 255);
    frameMask->hide();

    Frame3 = place(new QGroupBox("Elevation Units:", this), "Frame3", 300, 1920, 3855, 1095);
    // The lists run in parallel, one entry per button, giving two rows of two: Meters at 240, 330
    // and Feet at 2040, 660.
    units_ = buildUnitOptions(Frame3, {{"Meters", "Decimeters", "Centimeters", "Feet"},
                                       {240, 2040, 240, 2040},
                                       {330, 330, 660, 660},
                                       {1700, 1700, 1700, 1700},
                                       300});
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;
    // Disabling the group disables its buttons too, yet options() still reads the unit checked in
    // it.
    Frame3->setEnabled(false);

    const FileFrame output = placeNameFrame(
        {"Output Name:", "Frame2", {300, 1080, 3855, 735}, "txtOutput", {120, 300, 3615, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    const OkCancel buttons = placeOkCancel({960, 3960, 1215, 315}, "cmdExit",
                                           {2310, 3960, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    const FileFrame input = placeFileFrame({"Input DEM:",
                                            "Frame1",
                                            {300, 240, 3855, 735},
                                            "txtDEM",
                                            {120, 300, 3135, 315},
                                            "cmdOpenFile",
                                            {3300, 300, 435, 315}},
                                           [this] { openFor("1"); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    // Qt's default tab order is creation order, which would start with the options and reach the
    // input box late. The calls form a chain, each starting where the last ended, so a new control
    // has to be spliced in between two of them. Hidden or disabled controls are skipped when
    // tabbing.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optMeters);
    setTabOrder(optMeters, optYes);
    setTabOrder(optYes, txtMask);
    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtStreamValue);
    setTabOrder(txtStreamValue, chkStats);
    setTabOrder(chkStats, chkDiag);
    setTabOrder(chkDiag, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    // Yes shows the mask's box, its button, the value and its label; No
    // hides them. A preset choosing an option runs the same.
    const auto showMask = [this](bool shown) {
        txtMask->setVisible(shown);
        cmdOpen2->setVisible(shown);
        txtStreamValue->setVisible(shown);
        Label1->setVisible(shown);
    };
    // Qt emits clicked for a user's press and for click(), but not for setChecked(), so code
    // choosing an option needs click() for the mask controls to follow.
    connect(optYes, &QRadioButton::clicked, this, [showMask] { showMask(true); });
    connect(optNo, &QRadioButton::clicked, this, [showMask] { showMask(false); });
    connect(cmdOpen2, &QPushButton::clicked, this, [this] { openFor("2"); });
    openOnDoubleClick(txtMask, [this] { openFor("2"); });
}

DepitOptions frmDepit::options() const {
    DepitOptions o;
    o.txtDEM = textOf(txtDEM);
    o.txtOutput = textOf(txtOutput);
    o.txtMask = textOf(txtMask);
    o.txtStreamValue = textOf(txtStreamValue);
    o.optYes = optYes->isChecked();
    o.chkStats = chkStats->isChecked();
    o.chkDiag = chkDiag->isChecked();
    o.unit = units_.elevationUnit();
    o.Tag = tag(this).toStdString();
    return o;
}

void frmDepit::doYourThing() {
    // Tested before Cancel is touched; otherwise a second call would enable it again on its way
    // out while the first run was still going.
    if (running()) return;
    // Cancel waits for the run as OK does.
    QPointer<QPushButton> exit(cmdExit);
    exit->setEnabled(false);
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        DepitOptions o = options();
        return runDepit(o, onValidated);
    });
    // The dialog and its button may have been destroyed during the run; the QPointer is then null.
    if (exit) exit->setEnabled(true);
}

void frmDepit::openFor(const char* box) {
    whichBox = box;
    OpenFile();
}

void frmDepit::OpenFile() {
    const std::string filter = depitFileFilter(windowTitle());
    requestFile(filter, "", [this, filter](const std::string& answer) {
        // The mark is cleared once used, so it stands for one request only.
        if (whichBox == "1") {
            whichBox.clear();
            std::string name = answer;
            if (filter == kVectorFilter) {
                // Searching again from the start after each erase also removes repeats:
                // "a.vtr.vtr" becomes "a.vtr", then "a". Each pass shortens the name by four
                // characters, so the loop ends.
                for (std::size_t at; (at = name.find(".vtr")) != std::string::npos;)
                    name.erase(at, 4);
            }
            txtDEM->setText(fromBytes(name));
        } else if (whichBox == "2") {
            whichBox.clear();
            txtMask->setText(fromBytes(answer));
        }
    });
}

}  // namespace kuv::gui
