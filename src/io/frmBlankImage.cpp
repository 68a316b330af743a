/*
 * Builds the dialog for a new blank image and moves its texts into the run. The constructor places
 * the controls and connects them; the two option buttons switch between typed co-ordinates and an
 * image name, and a change of that name refills the rows and columns. On OK, doYourThing() gathers
 * the boxes through options() and passes them to runBlankImage. When the run names a refused box,
 * boxOf() turns that name back into the control to correct.
 */
#include "io/frmBlankImage.h"

namespace kuv::gui {

namespace {

const FileFrameLayout kOutput = {
    "Output Image Name:", "Frame2", {120, 60, 4320, 735}, "txtOutput", {120, 300, 4080, 345}};

// The label and box rows of the options frame, in twips.
constexpr int kRowTop = 1410;
// Six rows fit the frame: the last starts at 1410 + 5 × 390 = 3360 and its box ends at 3705,
// inside the frame's height of 3840.
constexpr int kRowStep = 390;

}  // namespace

frmBlankImage::frmBlankImage() : ToolDialog("frmBlankImage", "Create Blank Image", 4560, 5310) {
    const FileFrame output = placeNameFrame(kOutput);
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame1 = place(new QGroupBox("Options:", this), "Frame1", 120, 855, 4320, 3840);
    optManual = place(new QRadioButton("Enter co-ordinates manually", Frame1), "optManual", 240,
                      300, 3900, 300);
    optFromImage = place(new QRadioButton("Copy co-ordinates from existing image", Frame1),
                         "optFromImage", 240, 630, 3900, 300);
    // setChecked() does not emit clicked, so modeClicked() does not run for this initial choice.
    // The image box and its button are therefore hidden by hand below, to match the manual mode.
    optManual->setChecked(true);
    txtImage = place(new QLineEdit(Frame1), "txtImage", 240, 990, 3465, 345);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 3780, 990, 375, 345);
    txtImage->hide();
    cmdOpenFile->hide();

    // Each row holds the addresses of the members it fills, so the loop both creates the controls
    // and sets the pointers that the tab order, the connections and options() use afterwards.
    const struct {
        QLabel** label;
        const char* labelName;
        const char* caption;
        QLineEdit** box;
        const char* boxName;
    } rows[] = {{&Label1, "Label1", "Minimum X:", &txtMinX, "txtMinX"},
                {&Label2, "Label2", "Maximum X:", &txtMaxX, "txtMaxX"},
                {&Label3, "Label3", "Minimum Y:", &txtMinY, "txtMinY"},
                {&Label4, "Label4", "Maximum Y:", &txtMaxY, "txtMaxY"},
                {&Label5, "Label5", "Number of columns:", &txtCols, "txtCols"},
                {&Label6, "Label6", "Number of rows:", &txtRows, "txtRows"}};
    int k = 0;
    for (const auto& r : rows) {
        const int top = kRowTop + kRowStep * k++;
        *r.label = place(new QLabel(r.caption, Frame1), r.labelName, 240, top + 30, 1860, 285);
        *r.box = place(new QLineEdit(Frame1), r.boxName, 2160, top, 1995, 345);
    }

    const OkCancel buttons = placeOkCancel({945, 4800, 1215, 390}, "cmdExit",
                                           {2400, 4800, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // The chain runs through the controls of both modes; Qt passes over hidden ones when Tab is
    // pressed, so one order serves either mode.
    setTabOrder(txtOutput, optManual);
    setTabOrder(optManual, txtImage);
    setTabOrder(txtImage, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtMinX);
    setTabOrder(txtMinX, txtMaxX);
    setTabOrder(txtMaxX, txtMinY);
    setTabOrder(txtMinY, txtMaxY);
    setTabOrder(txtMaxY, txtCols);
    setTabOrder(txtCols, txtRows);
    setTabOrder(txtRows, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(optManual, &QRadioButton::clicked, this, [this] { modeClicked(false); });
    connect(optFromImage, &QRadioButton::clicked, this, [this] { modeClicked(true); });
    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    openOnDoubleClick(txtImage, [this] { OpenFile(); });
    connect(txtImage, &QLineEdit::textChanged, this, [this] { imageChanged(); });
}

// Runs on every click of an option button, even one already chosen, so the image name, rows and
// columns are emptied each time. The four co-ordinate boxes are only hidden or shown and keep
// their text.
void frmBlankImage::modeClicked(bool fromImage) {
    txtImage->setVisible(fromImage);
    cmdOpenFile->setVisible(fromImage);
    txtImage->clear();
    txtCols->clear();
    txtRows->clear();
    for (QLineEdit* box : {txtMinX, txtMaxX, txtMinY, txtMaxY}) box->setVisible(!fromImage);
}

// Follows each change of the name, typed or set by code. While the name gives no size, both boxes
// are emptied, so a size taken from an earlier name does not stay behind.
void frmBlankImage::imageChanged() {
    int rows = 0, cols = 0;
    if (blankImageSizeOf(textOf(txtImage), rows, cols)) {
        txtCols->setText(QString::number(cols));
        txtRows->setText(QString::number(rows));
    } else {
        txtCols->clear();
        txtRows->clear();
    }
}

// Copies the boxes of both modes, hidden ones included; fromImage tells the run which were meant.
BlankImageOptions frmBlankImage::options() const {
    BlankImageOptions o;
    o.outputName = textOf(txtOutput);
    o.fromImage = optFromImage->isChecked();
    o.imageName = textOf(txtImage);
    o.minX = textOf(txtMinX);
    o.maxX = textOf(txtMaxX);
    o.minY = textOf(txtMinY);
    o.maxY = textOf(txtMaxY);
    o.rows = textOf(txtRows);
    o.cols = textOf(txtCols);
    return o;
}

QLineEdit* frmBlankImage::boxOf(BlankImageBox box) const {
    switch (box) {
        case BlankImageBox::MinX:
            return txtMinX;
        case BlankImageBox::MaxX:
            return txtMaxX;
        case BlankImageBox::MinY:
            return txtMinY;
        case BlankImageBox::MaxY:
            return txtMaxY;
        case BlankImageBox::Image:
            return txtImage;
        case BlankImageBox::Rows:
            return txtRows;
        case BlankImageBox::Cols:
            return txtCols;
        case BlankImageBox::None:
            break;
    }
    return nullptr;
}

void frmBlankImage::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // The options are a local, changeable copy because the run's failedBox is read back from
        // them. None gives a null pointer from boxOf(), and then no box is touched.
        BlankImageOptions o = options();
        if (runBlankImage(o, onValidated)) return true;
        if (QLineEdit* box = boxOf(o.failedBox)) {
            box->clear();
            box->setFocus();
        }
        return false;
    });
}

void frmBlankImage::OpenFile() {
    openImageFile(txtImage);
}

}  // namespace kuv::gui
