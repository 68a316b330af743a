/*
 * Builds the dialog for combining a numbered group of images and hands its entries to
 * runFuzzyCombination. The scroll bar holds the group size in reversed form; count() turns it
 * back, and both the number box and options() take the size from there, so the two can't drift
 * apart. The controls are read when a run starts, not as they are edited.
 */
#include "analysis/frmFuzzyCombine.h"

namespace kuv::gui {

frmFuzzyCombine::frmFuzzyCombine()
    : ToolDialog("frmFuzzyCombine", "Fuzzy Combination", 5000, 3150) {
    Label1 = new QLabel(
        "Identifies the fuzzy attribute with the highest value from a group of images. Images "
        "should have a common prefix and an identifying number, e.g. fuzzy1, fuzzy2, fuzzy3, "
        "etc.",
        this);
    Label1->setWordWrap(true);
    place(Label1, "Label1", 120, 120, 4740, 840);
    const FileFrame prefix = placeNameFrame({"Common File Prefix (no .dep):",
                                             "Frame1",
                                             {120, 1080, 4740, 690},
                                             "txtPrefix",
                                             {120, 270, 4500, 315}});
    Frame1 = prefix.frame;
    txtPrefix = prefix.box;
    Label2 = place(new QLabel("Number of files in group:", this), "Label2", 120, 1950, 2400, 285);
    txtNumFiles = place(new QLineEdit("2", this), "txtNumFiles", 2580, 1920, 900, 315);
    txtNumFiles->setAlignment(Qt::AlignRight);
    // Disabled so that the number changes through the scroll bar alone; options() doesn't read
    // this text.
    txtNumFiles->setEnabled(false);
    VScroll1 = place(new QScrollBar(Qt::Vertical, this), "VScroll1", 3480, 1860, 255, 375);
    // Value kMax − 2 at first (n = 2); the count never goes below 2.
    VScroll1->setRange(2, kMax - 2);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(1);
    // Set before the signal is connected below, so the box keeps its initial text "2", which has
    // to agree with this value.
    VScroll1->setValue(kMax - 2);
    connect(VScroll1, &QScrollBar::valueChanged, this,
            [this] { txtNumFiles->setText(QString::number(count())); });

    const OkCancel buttons = placeOkCancel({2040, 2580, 1335, 390}, "cmdCancel",
                                           {3525, 2580, 1335, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdCancel = buttons.cancel;
    setTabOrder(txtPrefix, VScroll1);
    setTabOrder(VScroll1, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
}

int frmFuzzyCombine::count() const {
    // The bar starts at 32765, giving 32767 − 32765 = 2; one step up makes it 32764 and the count
    // 3.
    return kMax - VScroll1->value();
}

FuzzyCombinationOptions frmFuzzyCombine::options() const {
    return {textOf(txtPrefix), count()};
}

void frmFuzzyCombine::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        FuzzyCombinationOptions o = options();
        return runFuzzyCombination(o, onValidated);
    });
}

}  // namespace kuv::gui
