/*
 * Implements the two clickable shape pictures and the filter dialog around them. A picture only
 * paints its state and reports a click; the dialog's choose() decides which of the two is chosen
 * and keeps it at exactly one. options() gathers the names, window size, shape and checked filter
 * into a FilterOptions, and doYourThing() passes that to runFilter when OK or Enter in the output
 * box asks for it.
 */
#include "analysis/frmFilter.h"

#include <QMouseEvent>
#include <QPainter>

namespace kuv::gui {

FilterShapePicture::FilterShapePicture(bool circle, QWidget* parent)
    : QWidget(parent), circle_(circle) {}

// update() only schedules a repaint; the new colour appears when paintEvent() next calls fill().
void FilterShapePicture::setChosen(bool chosen) {
    chosen_ = chosen;
    update();
}

QColor FilterShapePicture::fill() const {
    return chosen_ ? QColor(0, 0, 255) : QColor(0, 0, 0);
}

void FilterShapePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Smoothing is for the curved edge; the square's sides follow the pixel grid and stay sharp
    // without it.
    p.setRenderHint(QPainter::Antialiasing, circle_);
    p.setPen(Qt::NoPen);
    p.setBrush(fill());
    // Leaves a margin of 2 pixels on each side, so a widget of 25 by 23 gets a shape of 21 by 19.
    const QRect r = rect().adjusted(2, 2, -2, -2);
    if (circle_)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

// Does not change chosen_ itself, because a picture does not know about its neighbour. Other mouse
// buttons do nothing.
void FilterShapePicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
}

frmFilter::frmFilter() : ToolDialog("frmFilter", "Filter", 7440, 3000) {
    const FileFrame input = placeFileFrame({"Input Image:",
                                            "Frame3",
                                            {120, 120, 3615, 735},
                                            "txtDEM",
                                            {120, 240, 2895, 315},
                                            "cmdOpenFile",
                                            {3120, 270, 300, 255}},
                                           [this] { openImageFile(txtDEM); });
    Frame3 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    const FileFrame output = placeNameFrame({"Output Image Name:",
                                             "Frame2",
                                             {120, 960, 3615, 735},
                                             "txtOutput",
                                             {120, 240, 3375, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 1800, 3615, 1035);
    Label1 = place(new QLabel("Window Size: (cells)", Frame4), "Label1", 120, 300, 1695, 255);
    cboWindowSize = place(new QComboBox(Frame4), "cboWindowSize", 1860, 240, 1095, 315);
    // Sizes outside the list can be typed, so options() must read the current text and not the
    // index.
    cboWindowSize->setEditable(true);
    for (const char* size : {"3", "5", "7", "9", "11", "15", "17", "21", "25", "51", "101"})
        cboWindowSize->addItem(size);
    cboWindowSize->setCurrentIndex(0);
    Label2 = place(new QLabel("Window Shape:", Frame4), "Label2", 120, 690, 1695, 255);
    Picture1 = place(new FilterShapePicture(false, Frame4), "Picture1", 1860, 630, 375, 345);
    Picture2 = place(new FilterShapePicture(true, Frame4), "Picture2", 2400, 630, 375, 345);
    // Both pictures start unchosen, so one has to be set here for choose() and options() to have
    // exactly one chosen shape from the start.
    Picture1->setChosen(true);
    connect(Picture1, &FilterShapePicture::clicked, this, [this] { choose(Picture1); });
    connect(Picture2, &FilterShapePicture::clicked, this, [this] { choose(Picture2); });

    Frame1 = place(new QGroupBox("Filter Type:", this), "Frame1", 3855, 120, 3465, 2295);
    // One row of the table below. `field` is the address of a member pointer, which lets the loop
    // store each new button in its member.
    struct Option {
        QRadioButton** field;
        const char* name;
        const char* caption;
        int left, top;
    };
    // Two columns of five, 360 apart in height. A button is 1560 wide, so the left column ends at
    // 1680, before the right one starts at 1740.
    const Option columns[] = {
        {&optMean, "optMean", "Mean", 120, 300},
        {&optMedian, "optMedian", "Median", 120, 660},
        {&optMode, "optMode", "Mode", 120, 1020},
        {&optGaussian, "optGaussian", "Gaussian", 120, 1380},
        {&optHighPass, "optHighPass", "High-Pass", 120, 1740},
        {&optMax, "optMax", "Maximum", 1740, 300},
        {&optMin, "optMin", "Minimum", 1740, 660},
        {&optNZV, "optNZV", "Non-zero Fraction", 1740, 1020},
        {&optDiversity, "optDiversity", "Diversity", 1740, 1380},
        {&optPercentile, "optPercentile", "Percentile", 1740, 1740},
    };
    for (const Option& o : columns)
        *o.field = place(new QRadioButton(o.caption, Frame1), o.name, o.left, o.top, 1560, 255);
    // Has to follow the loop, since optMean points to nothing valid until the loop has filled it.
    optMean->setChecked(true);

    const OkCancel buttons = placeOkCancel({4425, 2520, 1215, 315}, "cmdExit",
                                           {5805, 2520, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, cboWindowSize);
    setTabOrder(cboWindowSize, optMean);
    setTabOrder(optMean, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

// Sets both pictures from the same comparison, so one turns on as the other turns off. A click on
// the circle gives Picture1 false and Picture2 true; a second click on it returns at once.
void frmFilter::choose(FilterShapePicture* shape) {
    if (shape->chosen()) return;
    Picture1->setChosen(shape == Picture1);
    Picture2->setChosen(shape == Picture2);
}

FilterOptions frmFilter::options() const {
    FilterOptions o;
    o.txtDEM = textOf(txtDEM);
    o.txtOutput = textOf(txtOutput);
    // Passed as the text shown, listed or typed, with no check here that it is a number.
    o.cboWindowSize = cboWindowSize->currentText().toStdString();
    // One flag is enough for two shapes, because choose() keeps exactly one chosen: false means
    // the circle.
    o.square = Picture1->chosen();
    // The first selected option in the order of the keywords.
    const std::pair<QRadioButton*, FilterKind> order[] = {
        {optMean, FilterKind::Mean},
        {optNZV, FilterKind::NonZeroFraction},
        {optMin, FilterKind::Minimum},
        {optMax, FilterKind::Maximum},
        {optHighPass, FilterKind::HighPass},
        {optMode, FilterKind::Modal},
        {optMedian, FilterKind::Median},
        {optDiversity, FilterKind::Diversity},
        {optPercentile, FilterKind::Percentile},
        {optGaussian, FilterKind::Gaussian},
    };
    // The buttons share Frame1 and are exclusive, so at most one matches; with none checked, the
    // kind would keep its default from FilterOptions.
    for (const auto& [option, kind] : order)
        if (option->isChecked()) {
            o.kind = kind;
            break;
        }
    return o;
}

void frmFilter::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // Read anew for each run, into a local object, so the run sees the controls as they stand
        // and cannot alter them through it.
        FilterOptions o = options();
        return runFilter(o, onValidated);
    });
}

}  // namespace kuv::gui
