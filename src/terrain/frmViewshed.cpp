/*
 * Builds the viewshed dialog, keeps its two ways of naming observation points consistent, and
 * passes the entries to runViewshed. The station radio buttons call showStationMode, which swaps
 * the controls in Frame3 and the output types on offer. doYourThing takes a snapshot through
 * options(), runs it, and then uses the focus request left in that snapshot to guide the user to a
 * box. File requests share whichTextbox, which openFor sets before OpenFile.
 */
#include "terrain/frmViewshed.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace kuv::gui {

namespace {

constexpr const char* kImageFilter = "|KUV Image File (*.dep)|";

}  // namespace

frmViewshed::frmViewshed() : ToolDialog("frmViewshed", "Viewshed", 6750, 3360) {
    const FileFrame dem = placeFileFrame({"DEM:",
                                          "Frame1",
                                          {120, 60, 3195, 1035},
                                          "txtDEM",
                                          {120, 270, 2595, 315},
                                          "cmdOpenDEM",
                                          {2760, 270, 315, 315}},
                                         [this] { openFor(2); });
    Frame1 = dem.frame;
    txtDEM = dem.box;
    cmdOpenDEM = dem.button;
    Label2 = place(new QLabel("Elev. Units:", Frame1), "Label2", 120, 690, 900, 255);
    // Left to right: m, cm, dm, ft.
    units_ = buildUnitOptions(Frame1, {{"m", "dm", "cm", "ft"},
                                       {1020, 2100, 1500, 2730},
                                       {660, 660, 660, 660},
                                       {450, 570, 570, 450},
                                       300});
    // The lists above go by unit, not by position: cm is the third entry, but its left of 1500
    // puts it between m at 1020 and dm at 2100. An entry moved in one list must move in the others
    // too. units_ is kept because options() asks it for the chosen unit.
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

    const FileFrame output = placeNameFrame(
        {"Ouput File Name:", "Frame2", {120, 1155, 3195, 735}, "txtOutput", {120, 300, 2955, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame3 = place(new QGroupBox("Observation Points:", this), "Frame3", 3435, 60, 3195, 1830);
    optImage = place(new QRadioButton("Use Image", Frame3), "optImage", 120, 240, 2955, 255);
    optRowCol =
        place(new QRadioButton("Specify row and column", Frame3), "optRowCol", 120, 510, 2955, 255);
    // Set before any signal is connected, and clicked is not emitted by setChecked anyway, so
    // showStationMode does not run here. The constructor therefore hides the row, column and
    // below-horizon controls itself.
    optImage->setChecked(true);
    lblImageName = place(new QLabel("Observation Points Image Name:", Frame3), "lblImageName", 120,
                         840, 2955, 255);
    txtObservation = place(new QLineEdit(Frame3), "txtObservation", 120, 1080, 2595, 315);
    cmdOpenObservation =
        place(new QPushButton("...", Frame3), "cmdOpenObservation", 2760, 1080, 315, 315);
    lblBack = place(new QLabel("Background value:", Frame3), "lblBack", 120, 1500, 1500, 255);
    txtBackground = place(new QLineEdit("0", Frame3), "txtBackground", 1680, 1470, 735, 315);
    txtBackground->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row and column controls occupy the same area as the image controls above (the row box
    // starts at 840, as does the image name label), so only one set may be visible at a time.
    lblRow = place(new QLabel("Row #:", Frame3), "lblRow", 120, 870, 900, 255);
    txtRow = place(new QLineEdit(Frame3), "txtRow", 1080, 840, 735, 315);
    txtRow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCol = place(new QLabel("Column #:", Frame3), "lblCol", 120, 1260, 900, 255);
    txtCol = place(new QLineEdit(Frame3), "txtCol", 1080, 1230, 735, 315);
    txtCol->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QWidget* w : {static_cast<QWidget*>(lblRow), static_cast<QWidget*>(txtRow),
                       static_cast<QWidget*>(lblCol), static_cast<QWidget*>(txtCol)})
        w->hide();

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 1950, 6510, 900);
    Label1 = place(new QLabel("Observer's height above surface (meters):", Frame4), "Label1", 120,
                   270, 3135, 255);
    txtObsHeight = place(new QLineEdit("1.75", Frame4), "txtObsHeight", 3300, 240, 615, 315);
    txtObsHeight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4 = place(new QLabel("Output Type:", Frame4), "Label4", 120, 600, 1020, 255);
    optBoolean = place(new QRadioButton("Boolean visible or not visible", Frame4), "optBoolean",
                       1140, 570, 2595, 255);
    optViewingStations = place(new QRadioButton("Number of viewing stations", Frame4),
                               "optViewingStations", 3840, 570, 2535, 255);
    // Shares its place at 3840, 570 with optViewingStations; showStationMode keeps just one of the
    // two visible.
    optBelowHorizon = place(new QRadioButton("Distance below horizon", Frame4), "optBelowHorizon",
                            3840, 570, 2535, 255);
    optBoolean->setChecked(true);
    optBelowHorizon->hide();

    const OkCancel buttons = placeOkCancel({3960, 2940, 1215, 315}, "cmdCancel",
                                           {5310, 2940, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdCancel = buttons.cancel;

    // One chain covers both station modes, since Qt skips hidden widgets: in image mode Tab goes
    // from the background box to the height box, passing over row and column.
    setTabOrder(txtDEM, cmdOpenDEM);
    setTabOrder(cmdOpenDEM, optMeters);
    setTabOrder(optMeters, txtOutput);
    setTabOrder(txtOutput, optImage);
    setTabOrder(optImage, txtObservation);
    setTabOrder(txtObservation, cmdOpenObservation);
    setTabOrder(cmdOpenObservation, txtBackground);
    setTabOrder(txtBackground, txtRow);
    setTabOrder(txtRow, txtCol);
    setTabOrder(txtCol, txtObsHeight);
    setTabOrder(txtObsHeight, optBoolean);
    setTabOrder(optBoolean, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    // clicked also fires on a button that is already checked, so clicking the current mode again
    // still resets the output type to Boolean.
    connect(optImage, &QRadioButton::clicked, this, [this] { showStationMode(true); });
    connect(optRowCol, &QRadioButton::clicked, this, [this] { showStationMode(false); });
    connect(cmdOpenObservation, &QPushButton::clicked, this, [this] { openFor(1); });
    // A double click in the background box asks for the observation image.
    openOnDoubleClick(txtBackground, [this] { openFor(1); });
    for (QLineEdit* box : {txtDEM, txtObservation, txtOutput})
        connect(box, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    // Lets eventFilter select the contents of these two prefilled boxes when they gain focus, so
    // that typing replaces the default.
    txtObsHeight->installEventFilter(this);
    txtBackground->installEventFilter(this);
}

bool frmViewshed::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == txtObsHeight || watched == txtBackground)) {
        // Selected once the focus has arrived, so that the click that gave
        // it does not place the caret over the selection.
        QPointer<QLineEdit> box(static_cast<QLineEdit*>(watched));
        box->selectAll();
        // A zero delay runs this after the current event has been handled. With the box as
        // context, Qt drops the call if the box is destroyed first.
        QTimer::singleShot(0, box, [box] {
            if (box) box->selectAll();
        });
    }
    // The event is passed on even when handled above, so the box still receives its focus
    // normally.
    return ToolDialog::eventFilter(watched, event);
}

// Shows the controls of one station mode and hides those of the other, without clearing them, so
// entries survive a switch back and forth.
void frmViewshed::showStationMode(bool image) {
    for (QWidget* w : {static_cast<QWidget*>(txtRow), static_cast<QWidget*>(txtCol),
                       static_cast<QWidget*>(lblRow), static_cast<QWidget*>(lblCol)})
        w->setVisible(!image);
    for (QWidget* w : {static_cast<QWidget*>(lblImageName), static_cast<QWidget*>(txtObservation),
                       static_cast<QWidget*>(cmdOpenObservation), static_cast<QWidget*>(lblBack),
                       static_cast<QWidget*>(txtBackground)})
        w->setVisible(image);
    optBelowHorizon->setVisible(!image);
    optViewingStations->setVisible(image);
    // The output type just hidden may be the checked one. With "Number of viewing stations"
    // chosen, a switch to row and column would otherwise leave it checked out of sight, and
    // options() would still report it. Checking Boolean unchecks its siblings in Frame4.
    optBoolean->setChecked(true);
}

ViewshedOptions frmViewshed::options() const {
    ViewshedOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    // The fields of both station modes are filled below, including hidden ones; this flag says
    // which set applies. Numbers stay as text, so nothing is parsed here.
    o.useImage = optImage->isChecked();
    o.observationName = textOf(txtObservation);
    o.backgroundText = textOf(txtBackground);
    o.rowText = textOf(txtRow);
    o.columnText = textOf(txtCol);
    o.heightText = textOf(txtObsHeight);
    if (optViewingStations->isChecked())
        o.output = ViewshedOutput::ViewingStations;
    else if (optBelowHorizon->isChecked())
        o.output = ViewshedOutput::BelowHorizon;
    else
        o.output = ViewshedOutput::Boolean;
    return o;
}

void frmViewshed::doYourThing() {
    if (running()) return;
    ViewshedOptions o = options();
    // Captured by reference because o.focus and o.emptyFocusBox are read from the same object
    // after the call returns.
    runHidingOnceValidated(cmdOK, [&o](const std::function<void()>& onValidated) {
        return runViewshed(o, onValidated);
    });
    // The dialog may be on its way out once the run returns, so its controls are left alone then.
    if (unloading()) return;
    QLineEdit* box = nullptr;
    switch (o.focus) {
        case ViewshedBox::DEM:
            box = txtDEM;
            break;
        case ViewshedBox::Observation:
            box = txtObservation;
            break;
        case ViewshedBox::Row:
            box = txtRow;
            break;
        case ViewshedBox::Column:
            box = txtCol;
            break;
        case ViewshedBox::Height:
            box = txtObsHeight;
            break;
        case ViewshedBox::Background:
            box = txtBackground;
            break;
        case ViewshedBox::None:
            break;
    }
    if (!box) return;
    // Without the clearing, a refused height or background stays in its box and gets selected by
    // eventFilter when the focus arrives, ready to be overtyped.
    if (o.emptyFocusBox) box->clear();
    box->setFocus();
}

// The codes do not follow the layout: 1 is the observation image and 2 the DEM. Callers and the
// branches in OpenFile must agree on them.
void frmViewshed::openFor(int box) {
    whichTextbox = box;
    OpenFile();
}

void frmViewshed::OpenFile() {
    requestFile(kImageFilter, "", [this](const std::string& answer) {
        // whichTextbox is read when the answer arrives, not when the request is made. Its initial
        // 0 matches neither branch, so calling OpenFile without openFor first would discard the
        // answer.
        if (whichTextbox == 1)
            txtObservation->setText(fromBytes(answer));
        else if (whichTextbox == 2)
            txtDEM->setText(fromBytes(answer));
    });
}

}  // namespace kuv::gui
