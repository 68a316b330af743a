/*
 * Draws a schematic membership curve with Qt, using fixed proportions and not the user's numbers.
 * model_ is the one state behind the picture: marks() turns it into positions from 0 to 1, at()
 * maps those to pixels, and both the painted lines and the child labels go through these two,
 * which keeps them aligned. A change of model or size therefore has to move the labels as well as
 * repaint the lines.
 */
#include "analysis/fuzzy_diagram.h"

#include <QPainter>
#include <QPainterPath>

namespace kuv::gui {

namespace {

// The plot area inside the picture, in pixels: room for the axis labels on
// the left and the b and d labels below.
constexpr int kLeft = 30;
constexpr int kRight = 8;
constexpr int kTop = 10;
constexpr int kBottom = 30;

// Sizes the label to its text at once, because placeLabels uses its width and height for
// alignment.
QLabel* diagramLabel(const char* text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->adjustSize();
    return label;
}

}  // namespace

// The labels must all exist before the closing setModel call, which shows, hides and moves them
// through their pointers.
FuzzyDiagram::FuzzyDiagram(QWidget* parent) : QWidget(parent) {
    // Without this Qt would not fill the widget with the Window colour set below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    lbl100 = diagramLabel("1.0", "lbl100", this);
    lbl50 = diagramLabel("0.5", "lbl50", this);
    lbl0 = diagramLabel("0.0", "lbl0", this);
    lblB1 = diagramLabel("b1", "lblB1", this);
    lblD1 = diagramLabel("d1", "lblD1", this);
    lblB2 = diagramLabel("b2", "lblB2", this);
    lblD2 = diagramLabel("d2", "lblD2", this);
    setModel(FuzzyModel::Both);
}

// Both passes both tests, while Lower and Upper each fail one. The marks differ between models, so
// the labels move too, and update() schedules the repaint of the lines.
void FuzzyDiagram::setModel(FuzzyModel model) {
    model_ = model;
    const bool lower = model != FuzzyModel::Upper;
    const bool upper = model != FuzzyModel::Lower;
    lblB1->setVisible(lower);
    lblD1->setVisible(lower);
    lblB2->setVisible(upper);
    lblD2->setVisible(upper);
    placeLabels();
    update();
}

void FuzzyDiagram::setPercentages(bool percentages) {
    lbl0->setText(percentages ? "0" : "0.0");
    lbl50->setText(percentages ? "50" : "0.5");
    lbl100->setText(percentages ? "100" : "1.0");
    // The new texts differ in width, so the labels are resized before placeLabels aligns their
    // right edges.
    for (QLabel* l : {lbl0, lbl50, lbl100}) l->adjustSize();
    placeLabels();
}

// Reports names without looking at what was drawn, so its model tests must stay in step with those
// in paintEvent.
std::vector<std::string> FuzzyDiagram::linesShown() const {
    std::vector<std::string> lines = {"Line1", "Line4", "Line5"};
    if (model_ != FuzzyModel::Upper)
        lines.insert(lines.end(), {"Line2", "lineB1", "lineD1", "lineD1point", "lineD1pointstick"});
    if (model_ != FuzzyModel::Lower)
        lines.insert(lines.end(), {"Line3", "lineB2", "lineD2", "lineD2point", "lineD2pointstick"});
    return lines;
}

const char* FuzzyDiagram::pictureName() const {
    switch (model_) {
        case FuzzyModel::Lower:
            return "imgBottom";
        case FuzzyModel::Upper:
            return "imgUpper";
        case FuzzyModel::Both:
            break;
    }
    return "imgBoth";
}

// For a single boundary the unused side's marks sit at the end of the axis. They still serve
// placeLabels, which positions hidden labels too.
FuzzyDiagram::Marks FuzzyDiagram::marks() const {
    switch (model_) {
        case FuzzyModel::Lower:
            return {0.3, 0.5, 1.0, 1.0};
        case FuzzyModel::Upper:
            return {0.0, 0.0, 0.5, 0.7};
        case FuzzyModel::Both:
            break;
    }
    return {0.2, 0.35, 0.65, 0.8};
}

// Maps axis values to widget pixels, turning y over because pixel rows count downwards. In a
// widget 238 wide and 140 high the plot is 200 by 100, so at(0.5, 1) is (130, 10) and at(0.5, 0)
// is (130, 110).
QPointF FuzzyDiagram::at(double x, double y) const {
    const double w = width() - kLeft - kRight;
    const double h = height() - kTop - kBottom;
    return {kLeft + x * w, kTop + (1.0 - y) * h};
}

void FuzzyDiagram::placeLabels() {
    // Right-aligns a label 4 pixels left of the axis and centres it vertically on its level.
    const auto leftOf = [this](QLabel* l, double y) {
        const QPointF p = at(0.0, y);
        l->move(kLeft - 4 - l->width(), static_cast<int>(p.y()) - l->height() / 2);
    };
    leftOf(lbl100, 1.0);
    leftOf(lbl50, 0.5);
    leftOf(lbl0, 0.0);
    const Marks m = marks();
    const int below = height() - kBottom + 2;
    const auto under = [&](QLabel* l, double x, int dy) {
        const QPointF p = at(x, 0.0);
        l->move(static_cast<int>(p.x()) - l->width() / 2, below + dy);
    };
    under(lblB1, m.b1, 0);
    // The d labels sit midway along their transition widths and 12 pixels lower than the b labels,
    // which keeps them apart from their close neighbours.
    under(lblD1, (m.b1 + m.full1) / 2.0, 12);
    under(lblB2, m.b2, 0);
    under(lblD2, (m.full2 + m.b2) / 2.0, 12);
}

void FuzzyDiagram::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLabels();
}

void FuzzyDiagram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Marks m = marks();
    const bool lower = model_ != FuzzyModel::Upper;
    const bool upper = model_ != FuzzyModel::Lower;

    // Axes (Line4, Line5) and the 0.5 level (Line1).
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(at(0, 0), at(0, 1.05));
    p.drawLine(at(0, 0), at(1, 0));
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.drawLine(at(0, 0.5), at(1, 0.5));

    // The curve: the J-shaped grade with the widths of the marks.
    QPainterPath curve;
    // 200 steps give 201 points, both ends included, so the polyline spans the whole axis.
    const int steps = 200;
    for (int i = 0; i <= steps; ++i) {
        const double x = static_cast<double>(i) / steps;
        double y = 1.0;
        if (lower && x < m.full1) {
            // q is 0 where full membership starts and -1 at b. For Both, with b1 at 0.2 and full1
            // at 0.35, x = 0.2 gives 0.5 and x = 0.05 gives q = -2 and a grade of 0.2.
            const double q = (x - m.full1) / (m.full1 - m.b1);
            y = 1.0 / (1.0 + q * q);
        } else if (upper && x > m.full2) {
            const double q = (x - m.full2) / (m.b2 - m.full2);
            y = 1.0 / (1.0 + q * q);
        }
        if (i == 0)
            curve.moveTo(at(x, y));
        else
            curve.lineTo(at(x, y));
    }
    p.setPen(QPen(Qt::blue, 2));
    p.drawPath(curve);

    // Dashed verticals at b (Line2, Line3) and at the ends of the widths
    // (lineD1, lineD2), ticks under b (lineB1, lineB2) and the pointers of
    // the d labels (lineD1point with its stick, lineD2point with its stick).
    const QPen dashed(Qt::black, 1, Qt::DashLine);
    const QPen solid(Qt::black, 1);
    // Serves both sides: end lies right of b for the lower boundary and left of it for the upper.
    // The line at b stops at 0.5 and the one at end rises to 1, the curve's own heights there.
    const auto boundary = [&](double b, double end) {
        p.setPen(dashed);
        p.drawLine(at(b, 0), at(b, 0.5));
        p.drawLine(at(end, 0), at(end, 1));
        p.setPen(solid);
        const QPointF foot = at(b, 0);
        p.drawLine(foot, foot + QPointF(0, 4));
        // The d pointer is a bracket 16 pixels below the axis, its two ends turned up by 4 pixels,
        // and fits in the kBottom margin.
        const QPointF from = at(b, 0) + QPointF(0, 16);
        const QPointF to = at(end, 0) + QPointF(0, 16);
        p.drawLine(from, to);
        p.drawLine(from, from + QPointF(0, -4));
        p.drawLine(to, to + QPointF(0, -4));
    };
    if (lower) boundary(m.b1, m.full1);
    if (upper) boundary(m.b2, m.full2);
}

}  // namespace kuv::gui
