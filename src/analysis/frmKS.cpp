/*
 * Builds a dialog with two identical image groups and two test check boxes, and passes what they
 * hold to runDistributionComparison. buildGroup creates and wires one group and returns its
 * controls in an ImageGroup; the constructor then copies those pointers into the public members,
 * which options() reads. Within a group the radio buttons drive showMaskControls, so each image's
 * mask is switched independently of the other's.
 */
#include "analysis/frmKS.h"

namespace kuv::gui {

namespace {

// The two groups share their layout; only the frame's left edge differs.
constexpr int kGroupWidth = 3615;
// With the width of 3615 the first group spans 120 to 3735 and the second 3840 to 7455, which
// leaves the same 120 margin in a dialog 7575 wide. The height ends the groups at 60 + 2175 =
// 2235, just above the options frame at 2295.
constexpr int kGroupHeight = 2175;

// The order is fixed by the indexes in buildGroup: image box, its button, mask question, "Yes",
// "No", mask box, its button, value label, value box. Both tables must follow it, or controls get
// each other's names.
constexpr const char* kFirstNames[9] = {"txtDEM",   "cmdOpenFile", "Label1",
                                        "optYes1",  "optNo1",      "txtMask1",
                                        "cmdMask1", "Label3",      "txtMaskValue1"};
constexpr const char* kSecondNames[9] = {"txtDEM2",  "cmdOpenFile2", "Label2",
                                         "optYes2",  "optNo2",       "txtMask2",
                                         "cmdMask2", "Label4",       "txtMaskValue2"};

}  // namespace

// As a parameter, names is a plain pointer, so the compiler doesn't check the 9; a shorter table
// would be read past its end. The radio buttons are children of the group's own frame, which keeps
// the choice in one group from clearing the choice in the other.
frmKS::ImageGroup frmKS::buildGroup(const char* caption, const char* frameName, int left,
                                    const char* const names[9]) {
    ImageGroup g;
    g.frame = place(new QGroupBox(caption, this), frameName, left, 60, kGroupWidth, kGroupHeight);
    g.image = place(new QLineEdit(g.frame), names[0], 120, 300, 2925, 315);
    g.openImage = place(new QPushButton("...", g.frame), names[1], 3120, 285, 390, 345);
    g.useMask = place(new QLabel("Use a mask?", g.frame), names[2], 120, 810, 1095, 255);
    g.yes = place(new QRadioButton("Yes", g.frame), names[3], 1290, 780, 735, 285);
    // "Yes" is the starting state and the mask controls start out shown, so no call to
    // showMaskControls is needed here.
    g.yes->setChecked(true);
    g.no = place(new QRadioButton("No", g.frame), names[4], 2100, 780, 735, 285);
    g.mask = place(new QLineEdit(g.frame), names[5], 120, 1200, 2925, 315);
    g.openMask = place(new QPushButton("...", g.frame), names[6], 3120, 1185, 390, 345);
    g.valueLabel = place(new QLabel("Mask value?", g.frame), names[7], 120, 1710, 1095, 255);
    g.value = place(new QLineEdit("1", g.frame), names[8], 1290, 1680, 1035, 315);
    g.value->setAlignment(Qt::AlignRight);

    // The handlers outlive this function, so they hold copies: the two box pointers here, and the
    // whole struct of pointers for the radio buttons. Capturing g by reference would leave them
    // with a dead local.
    QLineEdit* image = g.image;
    QLineEdit* mask = g.mask;
    connect(g.openImage, &QPushButton::clicked, this, [this, image] { openImageFile(image); });
    openOnDoubleClick(image, [this, image] { openImageFile(image); });
    connect(g.openMask, &QPushButton::clicked, this, [this, mask] { openImageFile(mask); });
    openOnDoubleClick(mask, [this, mask] { openImageFile(mask); });
    connect(g.no, &QRadioButton::clicked, this, [g] { showMaskControls(g, false); });
    connect(g.yes, &QRadioButton::clicked, this, [g] { showMaskControls(g, true); });
    return g;
}

void frmKS::showMaskControls(const ImageGroup& g, bool shown) {
    // The mask value isn't cleared, so after "No" and then "Yes" the user finds an empty mask box
    // but the earlier value.
    if (!shown) g.mask->clear();
    // The casts give the braced list one element type; the controls belong to different widget
    // classes.
    for (QWidget* w : {static_cast<QWidget*>(g.mask), static_cast<QWidget*>(g.openMask),
                       static_cast<QWidget*>(g.value), static_cast<QWidget*>(g.valueLabel)})
        w->setVisible(shown);
}

frmKS::frmKS()
    : ToolDialog("frmKS", "Compare statistical distributions for differences", 7575, 3675) {
    // The member names don't follow the order on screen: Frame3 is the first image's group and
    // Frame1 the second's.
    const ImageGroup first = buildGroup("First Input Image:", "Frame3", 120, kFirstNames);
    Frame3 = first.frame;
    txtDEM = first.image;
    cmdOpenFile = first.openImage;
    Label1 = first.useMask;
    optYes1 = first.yes;
    optNo1 = first.no;
    txtMask1 = first.mask;
    cmdMask1 = first.openMask;
    Label3 = first.valueLabel;
    txtMaskValue1 = first.value;

    const ImageGroup second = buildGroup("Second Input Image:", "Frame1", 3840, kSecondNames);
    Frame1 = second.frame;
    txtDEM2 = second.image;
    cmdOpenFile2 = second.openImage;
    Label2 = second.useMask;
    optYes2 = second.yes;
    optNo2 = second.no;
    txtMask2 = second.mask;
    cmdMask2 = second.openMask;
    Label4 = second.valueLabel;
    txtMaskValue2 = second.value;

    Frame2 = place(new QGroupBox("Options:", this), "Frame2", 120, 2295, 4560, 1215);
    chkKS = place(new QCheckBox("Kolmogorov-Smirnov Two-Sample Test", Frame2), "chkKS", 120, 300,
                  4290, 315);
    chkKS->setChecked(true);
    chkMW = place(new QCheckBox("Mann-Whitney U-Test", Frame2), "chkMW", 120, 720, 4290, 315);
    chkMW->setChecked(true);

    const OkCancel buttons = placeOkCancel({4965, 3075, 1200, 405}, "cmdExit",
                                           {6255, 3075, 1200, 405}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // Each call places its second widget right after its first, so the calls have to run from the
    // front of the chain to the back.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, optYes1);
    setTabOrder(optYes1, txtMask1);
    setTabOrder(txtMask1, cmdMask1);
    setTabOrder(cmdMask1, txtMaskValue1);
    setTabOrder(txtMaskValue1, txtDEM2);
    setTabOrder(txtDEM2, cmdOpenFile2);
    setTabOrder(cmdOpenFile2, optYes2);
    setTabOrder(optYes2, txtMask2);
    setTabOrder(txtMask2, cmdMask2);
    setTabOrder(cmdMask2, txtMaskValue2);
    setTabOrder(txtMaskValue2, chkKS);
    setTabOrder(chkKS, chkMW);
    setTabOrder(chkMW, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

// Mask names and values are copied whatever the radio buttons say; the two UsesMask flags carry
// that choice. Both tests may be off, and that too is passed on as it is.
DistributionOptions frmKS::options() const {
    DistributionOptions o;
    o.firstName = textOf(txtDEM);
    o.firstUsesMask = optYes1->isChecked();
    o.firstMaskName = textOf(txtMask1);
    o.firstMaskValueText = textOf(txtMaskValue1);
    o.secondName = textOf(txtDEM2);
    o.secondUsesMask = optYes2->isChecked();
    o.secondMaskName = textOf(txtMask2);
    o.secondMaskValueText = textOf(txtMaskValue2);
    o.ksTest = chkKS->isChecked();
    o.mwTest = chkMW->isChecked();
    return o;
}

void frmKS::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        DistributionOptions o = options();
        return runDistributionComparison(o, onValidated);
    });
}

}  // namespace kuv::gui
