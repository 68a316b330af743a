/*
 * Sets up the stream network dialog and keeps its inputs in step with the chosen delineation
 * method. A click on a method option goes to methodClicked, which applies that method's row from
 * methodControls to the other controls. File buttons and double clicks both record a box in
 * fileButton and then call OpenFile, so the field has to be set before the call. OK or Enter in
 * the output box calls doYourThing, which collects the entries through options() and passes them
 * to runDeriveNetwork.
 */
#include "hydrology/frmDN.h"

#include <QColor>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/child_windows.h"

namespace kuv::gui {

namespace {

// Backgrounds of the file boxes: white while the method reads the box, grey while it is disabled.
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGrey(0xC0, 0xC0, 0xC0);

// Changes only the Base role, the colour behind the text of an entry box, in a copy of the box's
// own palette; its other colours stay as they were.
void setBackground(QLineEdit* box, const QColor& colour) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

QLineEdit* numberBox(const char* text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setAlignment(Qt::AlignRight);
    return box;
}

}  // namespace

// The rows are function statics, so the returned reference stays valid after the call. The three
// methods that need only the DEM share the default row.
const MethodControls& methodControls(NetworkMethod method) {
    // Values follow the field order of MethodControls. This row shows the options frame, the SCA
    // box, yes/no and the threshold, and turns off the slope box and the slope-area line.
    static const MethodControls oandM{true, true, false, true, true, false};
    static const MethodControls montgomery{true, true, true, true, false, true};
    // The last two are empty because the whole options frame is hidden; whatever state its inner
    // controls had is kept until a threshold method is clicked.
    static const MethodControls valley{false, false, false, false, std::nullopt, std::nullopt};
    switch (method) {
        case NetworkMethod::OandM:
            return oandM;
        case NetworkMethod::Montgomery:
            return montgomery;
        default:
            return valley;
    }
}

frmDN::frmDN() : ToolDialog("frmDN", "Derive Stream Network", kClientWidth, kClientHeight) {
    Frame2 = place(new QGroupBox("DEM:", this), "Frame2", 120, 60, 3675, 1035);
    txtDEM = place(new QLineEdit(Frame2), "txtDEM", 120, 300, 3000, 315);
    cmdOpenFile3 = place(new QPushButton("...", Frame2), "cmdOpenFile3", 3180, 300, 375, 315);
    Label8 = place(new QLabel("Elev. units:", Frame2), "Label8", 120, 690, 960, 255);
    units_ = buildUnitOptions(Frame2, {{"m", "dm", "cm", "ft"},
                                       {1110, 1680, 2400, 3120},
                                       {675, 675, 675, 675},
                                       {525, 675, 675, 525},
                                       255});
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

    Frame5 = place(new QGroupBox("D8 Specific Contributing Area Image:", this), "Frame5", 3915, 60,
                   3675, 1035);
    txtSCA = place(new QLineEdit(Frame5), "txtSCA", 120, 300, 3000, 315);
    cmdOpenFile = place(new QPushButton("...", Frame5), "cmdOpenFile", 3180, 300, 375, 315);
    Label10 = place(new QLabel("Is SCA  Ln transformed?", Frame5), "Label10", 120, 690, 2100, 255);
    optYes = place(new QRadioButton("yes", Frame5), "optYes", 2280, 675, 630, 255);
    optNo = place(new QRadioButton("no", Frame5), "optNo", 2940, 675, 615, 255);
    // Radio buttons exclude each other within one parent, so this pair is independent of the unit
    // options in Frame2 and the methods in Frame4.
    optNo->setChecked(true);

    Frame6 = place(new QGroupBox("Slope Image:", this), "Frame6", 120, 1140, 3675, 690);
    txtSlope = place(new QLineEdit(Frame6), "txtSlope", 120, 300, 3000, 315);
    cmdOpenFile2 = place(new QPushButton("...", Frame6), "cmdOpenFile2", 3180, 300, 375, 315);
    // The slope box starts off because O'Callaghan and Mark, checked below, does not read it.
    // setChecked emits no clicked signal, so methodClicked does not set this up; a change to the
    // starting method or its row must be repeated here by hand.
    txtSlope->setEnabled(false);
    setBackground(txtSlope, kGrey);
    cmdOpenFile2->setEnabled(false);

    Frame7 = place(new QGroupBox("Output File Name:", this), "Frame7", 3915, 1140, 3675, 690);
    txtOutput = place(new QLineEdit(Frame7), "txtOutput", 120, 300, 3435, 315);

    Frame4 = place(new QGroupBox("Method of Channel Delineation:", this), "Frame4", 120, 1875, 3960,
                   1395);
    optOandM =
        place(new QRadioButton("O'Callaghan and Mark", Frame4), "optOandM", 120, 300, 2220, 255);
    optMontgomery =
        place(new QRadioButton("Montgomery", Frame4), "optMontgomery", 2400, 300, 1440, 255);
    optPandD =
        place(new QRadioButton("Peuker and Douglas", Frame4), "optPandD", 120, 630, 2220, 255);
    optD = place(new QRadioButton("Douglas", Frame4), "optD", 2400, 630, 1440, 255);
    optJandR =
        place(new QRadioButton("Johnston and Rosenfeld", Frame4), "optJandR", 120, 960, 2220, 255);
    optOandM->setChecked(true);

    Frame3 = place(new QGroupBox("Options:", this), "Frame3", 4140, 1875, 3450, 1395);
    Label7 = place(new QLabel("Minimum stream length:", Frame3), "Label7", 120, 330, 2040, 255);
    txtMinLen = place(numberBox("5", Frame3), "txtMinLen", 2220, 300, 1110, 315);
    Label9 = place(new QLabel("SCA threshold:", Frame3), "Label9", 120, 675, 2040, 255);
    txtThreshold = place(numberBox("100", Frame3), "txtThreshold", 2220, 645, 1110, 315);
    Label2 = place(new QLabel("SCA x S^", Frame3), "Label2", 120, 1020, 840, 255);
    txtAlpha = place(numberBox("2.0", Frame3), "txtAlpha", 990, 990, 600, 315);
    Label3 = place(new QLabel(">", Frame3), "Label3", 1650, 1020, 180, 255);
    txtThreshold2 = place(numberBox("200", Frame3), "txtThreshold2", 1890, 990, 1440, 315);
    // Also part of the starting state: the slope-area line is hidden while txtThreshold stays
    // visible. The casts give labels and line edits the one element type that the braced list
    // needs.
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(txtAlpha),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(txtThreshold2)})
        w->setVisible(false);
    setBackground(txtSCA, kWhite);
    setBackground(txtDEM, kWhite);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 5085, 3390, 1215, 375);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 6375, 3390, 1215, 375);

    // Each call puts its second widget right after its first, so the chain is built from front to
    // back. A new control has to be linked to both of its neighbours.
    setTabOrder(txtDEM, cmdOpenFile3);
    setTabOrder(cmdOpenFile3, optMeters);
    setTabOrder(optMeters, txtSCA);
    setTabOrder(txtSCA, cmdOpenFile);
    setTabOrder(cmdOpenFile, optYes);
    setTabOrder(optYes, txtSlope);
    setTabOrder(txtSlope, cmdOpenFile2);
    setTabOrder(cmdOpenFile2, txtOutput);
    setTabOrder(txtOutput, optOandM);
    setTabOrder(optOandM, txtMinLen);
    setTabOrder(txtMinLen, txtThreshold);
    setTabOrder(txtThreshold, txtAlpha);
    setTabOrder(txtAlpha, txtThreshold2);
    setTabOrder(txtThreshold2, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    // The numbers follow the button names, not the layout: "1" is the SCA box, "2" the slope box
    // and "3" the DEM box. eventFilter and OpenFile use the same codes, so the three places must
    // agree.
    const std::pair<QPushButton*, const char*> fileButtons[] = {
        {cmdOpenFile, "1"}, {cmdOpenFile2, "2"}, {cmdOpenFile3, "3"}};
    // The init capture copies the value under a new name, since a structured binding cannot be
    // captured directly before C++20.
    for (const auto& [button, which] : fileButtons)
        connect(button, &QPushButton::clicked, this, [this, w = which] {
            fileButton = w;
            OpenFile();
        });
    // txtOutput is left out, so a double click there keeps its usual effect of selecting a word.
    for (QLineEdit* box : {txtSCA, txtSlope, txtDEM}) box->installEventFilter(this);
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        if (!running()) unload();
    });
    const std::pair<QRadioButton*, NetworkMethod> methods[] = {
        {optOandM, NetworkMethod::OandM}, {optMontgomery, NetworkMethod::Montgomery},
        {optPandD, NetworkMethod::PandD}, {optD, NetworkMethod::Douglas},
        {optJandR, NetworkMethod::JandR},
    };
    // Connected to clicked, not toggled, so a method change runs the handler once, for the newly
    // chosen option, and not a second time for the one being unchecked.
    for (const auto& [option, method] : methods)
        connect(option, &QRadioButton::clicked, this, [this, m = method] { methodClicked(m); });
}

void frmDN::methodClicked(NetworkMethod method) {
    const MethodControls& m = methodControls(method);
    Frame3->setVisible(m.optionsFrame);
    // The SCA name is dropped on each method click, even between the two methods that read it,
    // whereas a slope name survives a click on Montgomery.
    txtSCA->clear();
    setBackground(txtSCA, m.scaBox ? kWhite : kGrey);
    txtSCA->setEnabled(m.scaBox);
    cmdOpenFile->setEnabled(m.scaBox);
    if (!m.slopeBox) txtSlope->clear();
    setBackground(txtSlope, m.slopeBox ? kWhite : kGrey);
    txtSlope->setEnabled(m.slopeBox);
    cmdOpenFile2->setEnabled(m.slopeBox);
    optYes->setVisible(m.lnOptions);
    optNo->setVisible(m.lnOptions);
    // An empty optional skips the call. After Montgomery and then Douglas, txtThreshold is still
    // marked hidden inside the hidden frame; a click on O'Callaghan and Mark shows both again.
    if (m.thresholdBox) txtThreshold->setVisible(*m.thresholdBox);
    if (m.slopeAreaLine)
        for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(txtAlpha),
                           static_cast<QWidget*>(Label3), static_cast<QWidget*>(txtThreshold2)})
            w->setVisible(*m.slopeAreaLine);
}

DeriveNetworkOptions frmDN::options() const {
    DeriveNetworkOptions o;
    // The options are tested in this order; the first selected gives the word.
    o.method = optPandD->isChecked()        ? NetworkMethod::PandD
               : optD->isChecked()          ? NetworkMethod::Douglas
               : optJandR->isChecked()      ? NetworkMethod::JandR
               : optOandM->isChecked()      ? NetworkMethod::OandM
               : optMontgomery->isChecked() ? NetworkMethod::Montgomery
                                            : NetworkMethod::OandM;
    // All entries are passed whatever the method, including those of hidden or disabled controls.
    // The number boxes go over as text and are not checked here.
    o.demName = textOf(txtDEM);
    o.scaName = textOf(txtSCA);
    o.slopeName = textOf(txtSlope);
    o.outputName = textOf(txtOutput);
    o.unitFactor = units_.multiplier();
    o.scaIsLn = optYes->isChecked();
    o.minLength = textOf(txtMinLen);
    o.threshold = textOf(txtThreshold);
    o.alpha = textOf(txtAlpha);
    o.threshold2 = textOf(txtThreshold2);
    return o;
}

void frmDN::doYourThing() {
    // The entries are read inside the callback, when the run starts. onValidated is handed on to
    // the tool, which thereby decides when the dialog may hide.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        DeriveNetworkOptions o = options();
        return runDeriveNetwork(o, onValidated);
    });
}

void frmDN::OpenFile() {
    // Another value leaves fileTarget unchanged, so the box chosen last is used again.
    if (fileButton == "1")
        fileTarget = "SCA";
    else if (fileButton == "2")
        fileTarget = "Slope";
    else if (fileButton == "3")
        fileTarget = "DEM";
    QLineEdit* box = fileTarget == "SCA"     ? txtSCA
                     : fileTarget == "Slope" ? txtSlope
                     : fileTarget == "DEM"   ? txtDEM
                                             : nullptr;
    // Reached with no box only while fileTarget names none of the three, as before the first
    // choice.
    if (!box) return;
    openImageFile(box);
}

bool frmDN::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        const char* which = watched == txtSCA     ? "1"
                            : watched == txtSlope ? "2"
                            : watched == txtDEM   ? "3"
                                                  : nullptr;
        // Returning true ends the event here, so the box does not also select a word. Other
        // events, and double clicks on other objects, go on to the base class.
        if (which) {
            fileButton = which;
            OpenFile();
            return true;
        }
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
