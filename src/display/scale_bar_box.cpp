/*
 * Lays out, paints and drags the white scale-bar box over an image window. draw() stores the
 * layout and scale, resizes the box and moves the labels at once; the line and ticks appear later,
 * when paintEvent reads the stored values. A left press starts a drag that mouse moves continue,
 * while right presses and double clicks go out through displayHooks(), if a callback is set there.
 */
#include "display/scale_bar_box.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "display/display_hooks.h"
#include "display/frmPic.h"

namespace kuv::gui {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    QFont f("Times New Roman");
    f.setPointSizeF(8.25);
    l->setFont(f);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    l->setGeometry(x, y, w, 12);
    // Clicks on a label go to the box.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

}  // namespace

ScaleBarBox::ScaleBarBox(frmPic* window) : QWidget(window), window_(window) {
    setObjectName("picScalebar");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFocusPolicy(Qt::ClickFocus);
    resize(145, kHeightPx);
    lblZero = makeLabel(this, "lblZero", "0", 8, 2, kZeroWidth);
    lblMax = makeLabel(this, "lblMax", "1000", 88, 2, kMaxWidth);
    lblUnits = makeLabel(this, "lblUnits", "meters", 24, 25, kUnitsWidth);
    hide();
}

void ScaleBarBox::draw(const ScaleBarLayout& layout, double pixelsPerUnit) {
    layout_ = layout;
    pixelsPerUnit_ = pixelsPerUnit;
    // Labels and box width snap to whole pixels, while paintEvent keeps fractions: at 0.5 pixels
    // per unit, 101 units round from 50.5 to 51.
    auto px = [&](double units) { return static_cast<int>(std::lround(units * pixelsPerUnit)); };
    resize(std::max(1, px(layout.boxWidth)), kHeightPx);
    lblUnits->setText(QString::fromStdString(layout.unitsCaption));
    lblUnits->move(px(layout.unitsLeft), lblUnits->y());
    lblZero->move(px(layout.zeroLeft), lblZero->y());
    lblMax->setText(QString::fromStdString(layout.maxCaption));
    lblMax->move(px(layout.maxLeft), lblMax->y());
    update();
}

void ScaleBarBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QPen pen(Qt::black);
    pen.setWidth(2);
    p.setPen(pen);
    const double k = pixelsPerUnit_;
    p.drawLine(QPointF(layout_.x1 * k, kLineY), QPointF(layout_.x2 * k, kLineY));
    // Ticks rise from the line. Only x is scaled by k; tickLength is used directly as pixels.
    for (double x : layout_.ticks)
        p.drawLine(QPointF(x * k, kLineY), QPointF(x * k, kLineY - layout_.tickLength));
}

void ScaleBarBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        dragStart_ = e->position().toPoint();
    } else if (e->button() == Qt::RightButton) {
        if (displayHooks().openScaleBarProperties) displayHooks().openScaleBarProperties(*window_);
    }
}

void ScaleBarBox::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_ || !parentWidget()) return;
    // e->position() is relative to the box, which itself moves. With the box at 100 and grabbed at
    // 10, a pointer at 14 moves it to 104, where the pointer reads 10 again.
    double left = x() + (e->position().x() - dragStart_.x());
    double top = y() + (e->position().y() - dragStart_.y());
    clampBoxToView(left, top, width(), height(), 0, 0, parentWidget()->width(),
                   parentWidget()->height());
    move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

void ScaleBarBox::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

// The event is not passed on: QWidget's own handler would call mousePressEvent() and start a drag.
void ScaleBarBox::mouseDoubleClickEvent(QMouseEvent*) {
    if (displayHooks().openScaleBarProperties) displayHooks().openScaleBarProperties(*window_);
}

void ScaleBarBox::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    window_->scaleBarGotFocus();
}

}  // namespace kuv::gui
