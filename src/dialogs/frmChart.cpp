/*
 * Paints a chart into an off-screen image, picture_, and copies that image to the window on every
 * paint, so the drawing survives covering and resizing. The drawing methods map user coordinates
 * to pixels through scale_ and scaleArea_, so the size has to be set before the scale, and the
 * scale before anything is drawn. open plays a ChartDrawing through these methods in that order.
 * drawBars also leaves a description of the bars in bars_, which a mouse press later uses to find
 * the bar under the pointer and fill the note.
 */
#include "dialogs/frmChart.h"

#include <algorithm>
#include <optional>

#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"

namespace kuv::gui {

namespace {

QColor qcolour(const ChartColour& c) {
    return QColor(c.red, c.green, c.blue);
}

}  // namespace

frmChart::frmChart() {
    setObjectName("frmChart");
    setWindowTitle("Chart");
    setAutoFillBackground(false);
    // Qt no longer erases the background before a paint, so paintEvent has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(twips(7350), twips(5295));
    picture_ = QImage(size(), QImage::Format_RGB32);
    picture_.fill(palette().color(QPalette::Base));
    scaleArea_ = size();

    // The note is a child of the chart, so its position is in the chart's own pixels and it cannot
    // reach beyond the window's edge.
    frmQuickNote = new QWidget(this);
    frmQuickNote->setObjectName("frmQuickNote");
    frmQuickNote->setAutoFillBackground(true);
    QPalette notePalette = frmQuickNote->palette();
    notePalette.setColor(QPalette::Window, notePalette.color(QPalette::ToolTipBase));
    notePalette.setColor(QPalette::WindowText, notePalette.color(QPalette::ToolTipText));
    frmQuickNote->setPalette(notePalette);
    frmQuickNote->resize(twips(1800), twips(255));
    lblNote = new QLabel(frmQuickNote);
    lblNote->setObjectName("lblNote");
    lblNote->setAlignment(Qt::AlignCenter);
    // The forms' face, whose line fits the note's height.
    lblNote->setFont(formFont());
    lblNote->setGeometry(0, twips(30), twips(1575), twips(195));
    frmQuickNote->hide();
}

frmChart* frmChart::create() {
    auto* c = new frmChart;
    adoptChild(c, ChildFrame::SizeableNoMaximise);
    return c;
}

// The items are drawn in list order, later ones over earlier ones. The title is set near the end,
// and pressAt reads it to decide whether the chart has a read-out.
frmChart* frmChart::open(const ChartDrawing& d) {
    frmChart* c = create();
    c->setChartSize(d.widthTwips, d.heightTwips);
    c->setUserScale(d.scale.left, d.scale.top, d.scale.width, d.scale.height);
    c->placeCentred();
    std::optional<QPainter> bulk;
    for (const ChartDrawing::Item& item : d.items) {
        // Polylines and circles share one painter; anything else ends it.
        const bool isBulk = std::holds_alternative<ChartDrawing::Polyline>(item) ||
                            std::holds_alternative<ChartDrawing::Circle>(item);
        if (isBulk && !bulk) bulk.emplace(&c->picture_);
        // An image takes one active painter at a time. line, box and printText each open their own
        // on picture_, so the shared one has to be closed before they run.
        if (!isBulk && bulk) bulk.reset();
        if (auto* pl = std::get_if<ChartDrawing::Polyline>(&item))
            c->polyline(*bulk, pl->points, qcolour(pl->colour), pl->width);
        else if (auto* ci = std::get_if<ChartDrawing::Circle>(&item))
            c->circle(*bulk, ci->x, ci->y, ci->radiusPx, qcolour(ci->colour));
        else if (auto* l = std::get_if<ChartDrawing::Line>(&item))
            c->line(l->x1, l->y1, l->x2, l->y2, qcolour(l->colour));
        else if (auto* b = std::get_if<ChartDrawing::Box>(&item))
            c->box(b->x1, b->y1, b->x2, b->y2, qcolour(b->colour), b->filled);
        else if (auto* t = std::get_if<ChartDrawing::Text>(&item))
            c->printText(t->x, t->y, t->text, qcolour(t->colour), t->fontSize, t->bold);
        else if (auto* bars = std::get_if<ChartDrawing::Bars>(&item))
            c->drawBars(bars->numBins, bars->lowLimit, bars->barInt, bars->maxBin, bars->counts);
    }
    // Closed before the window is shown, because a resize then may replace picture_. The update
    // that follows is needed since polyline and circle do not ask for a repaint.
    bulk.reset();
    c->update();
    c->setWindowTitle(fromBytes(d.caption));
    showChild(c);
    return c;
}

void frmChart::setChartSize(int widthTwips, int heightTwips) {
    // At least 1 pixel each way, as a QImage with a zero side is null and cannot be painted on.
    const QSize area(std::max(1, twips(widthTwips)), std::max(1, twips(heightTwips)));
    setContentSize(this, area.width(), area.height());
    if (picture_.size() != area) {
        // The old picture is copied to the top left corner: a larger area gains background at the
        // right and bottom, a smaller one cuts the drawing off there.
        QImage sized(area, QImage::Format_RGB32);
        sized.fill(palette().color(QPalette::Base));
        QPainter p(&sized);
        p.drawImage(0, 0, picture_);
        p.end();
        picture_ = sized;
    }
    scaleArea_ = area;
}

void frmChart::setUserScale(double left, double top, double width, double height) {
    // A zero extent cannot be mapped to pixels, so the call leaves the earlier scale in force.
    if (width == 0 || height == 0) return;
    scale_ = {left, top, width, height};
    scaleArea_ = picture_.size();
}

void frmChart::placeCentred() {
    placeInClientCentre(this);
}

// Maps over scaleArea_ and not the current window size, so enlarging the window neither stretches
// the chart nor shifts what is drawn afterwards.
QPointF frmChart::toPixel(double x, double y) const {
    ChartPoint p = userToPixel(scale_, scaleArea_.width(), scaleArea_.height(), x, y);
    return {p.x, p.y};
}

void frmChart::cls() {
    picture_.fill(palette().color(QPalette::Base));
    // Without this a press on the emptied chart would still read out the erased bars. The user
    // scale is kept.
    bars_.reset();
    update();
}

void frmChart::line(double x1, double y1, double x2, double y2, const QColor& colour) {
    QPainter p(&picture_);
    p.setPen(colour);
    p.drawLine(toPixel(x1, y1), toPixel(x2, y2));
    update();
}

// Sets both pen and brush, because the shared painter still carries those of the item before.
// Fewer than two points draw nothing, and a width below 1 counts as 1.
void frmChart::polyline(QPainter& p, const std::vector<ChartPoint>& points, const QColor& colour,
                        int width) {
    if (points.size() < 2) return;
    QPen pen(colour);
    pen.setWidth(std::max(1, width));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    std::vector<QPointF> px;
    px.reserve(points.size());
    for (const ChartPoint& q : points) px.push_back(toPixel(q.x, q.y));
    p.drawPolyline(px.data(), static_cast<int>(px.size()));
}

// Just the centre goes through the user scale; the radius is in pixels, so the circle stays round
// when x and y are scaled differently.
void frmChart::circle(QPainter& p, double x, double y, double radiusPx, const QColor& colour) {
    p.setPen(QPen(colour, 1));
    p.setBrush(colour);
    p.drawEllipse(toPixel(x, y), radiusPx, radiusPx);
}

void frmChart::box(double x1, double y1, double x2, double y2, const QColor& colour, bool filled) {
    QPainter p(&picture_);
    // The corners may come in any order, for instance when user y runs upwards; normalized makes
    // width and height positive.
    const QRectF r = QRectF(toPixel(x1, y1), toPixel(x2, y2)).normalized();
    if (filled) {
        // One pixel more each way lets the fill reach the edge drawRect would draw. From pixel 10
        // to 20 the outline touches column 20, while a fill 10 wide would end at 19.
        p.fillRect(r.adjusted(0, 0, 1, 1), colour);
    } else {
        p.setPen(colour);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    update();
}

void frmChart::printText(double x, double y, const std::string& text, const QColor& colour,
                         double fontSize, bool bold) {
    QPainter p(&picture_);
    p.setPen(colour);
    QFont f = font();
    if (fontSize > 0) f.setPointSizeF(fontSize);
    if (bold) f.setBold(true);
    p.setFont(f);
    const QPointF at = toPixel(x, y);
    // y is the top of the text but drawText wants the baseline, so the ascent of the font just set
    // is added: top 40 with ascent 9 gives 49.
    p.drawText(QPointF(at.x(), at.y() + p.fontMetrics().ascent()), fromBytes(text));
    update();
}

void frmChart::drawBars(int numBins, double lowLimit, double barInt, double maxBin,
                        const std::vector<std::int32_t>& counts) {
    if (barInt == 0) return;
    for (const BarBox& b : barBoxes(numBins, lowLimit, barInt, maxBin, counts)) {
        box(b.left, b.base, b.right, b.top, QColor(255, 0, 0), true);
        // The outline comes after the fill, which would otherwise cover it.
        box(b.left, b.base, b.right, b.top, Qt::black, false);
    }
    bars_ = makeBarChartState(numBins, lowLimit, barInt, maxBin, counts);
}

void frmChart::pressAt(Qt::MouseButton button, const QPoint& pixel) {
    if (!chartHasReadOut(toBytes(windowTitle())) || button != Qt::LeftButton || !bars_) return;
    // Uses the same scale and area as the drawing did. Just x goes on to readOutBin, so the height
    // of the press within the chart does not matter.
    const ChartPoint user =
        pixelToUser(scale_, scaleArea_.width(), scaleArea_.height(), pixel.x(), pixel.y());
    const std::optional<int> bin = readOutBin(*bars_, user.x);
    if (!bin) return;
    lblNote->setText(fromBytes(readOutText(*bars_, *bin)));
    // The note grows when its text needs more room than its design width.
    const int textWidth = std::max(twips(1575), lblNote->sizeHint().width());
    lblNote->resize(textWidth, lblNote->height());
    // With 15 twips to the pixel, a text needing 130 pixels gives a label of 130 and a note of
    // 138; one needing 60 keeps the design widths of 105 and 120.
    frmQuickNote->resize(std::max(twips(1800), textWidth + 8), frmQuickNote->height());
    frmQuickNote->move(pixel);
    frmQuickNote->raise();
    frmQuickNote->show();
    noteShown_ = true;
}

// Called for the release of any mouse button, and does nothing while no note is up.
void frmChart::releaseAt() {
    if (!noteShown_) return;
    frmQuickNote->hide();
    noteShown_ = false;
}

void frmChart::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Base));
    p.drawImage(0, 0, picture_);
}

void frmChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture grows but does not shrink here, so narrowing the window loses nothing: a 490 by
    // 353 picture in a 600 by 300 window becomes 600 by 353. scaleArea_ stays as it was.
    if (width() > picture_.width() || height() > picture_.height()) {
        QImage grown(std::max(width(), picture_.width()), std::max(height(), picture_.height()),
                     QImage::Format_RGB32);
        grown.fill(palette().color(QPalette::Base));
        QPainter p(&grown);
        p.drawImage(0, 0, picture_);
        p.end();
        picture_ = grown;
    }
}

void frmChart::mousePressEvent(QMouseEvent* event) {
    pressAt(event->button(), event->position().toPoint());
}

void frmChart::mouseReleaseEvent(QMouseEvent*) {
    releaseAt();
}

void installChartWindow() {
    setChartOpener([](const ChartDrawing& d) { frmChart::open(d); });
}

}  // namespace kuv::gui
