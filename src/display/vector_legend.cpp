/*
 * Reads a layer's legend settings from the window's parallel text lists and draws them in one
 * entry box. legendSymbolOf turns the texts of layer j into a LegendSymbol, legendEntryShown tells
 * whether that deserves a box, and the two legendFirst functions choose which layer comes first.
 * VecLegendEntry paints from the copy handed to show(), so a change in the lists needs another
 * show() to appear. Clicks on the box and on its label end in the same two callbacks.
 */
#include "display/vector_legend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "dialogs/child_windows.h"
#include "dialogs/tool_dialog.h"
#include "display/display_numbers.h"

namespace kuv::gui {

namespace {

constexpr double kTwipsPerPixel = 15.0;

// Accepts a decimal integer with spaces around it, so " 12 " gives 12. An empty text, "3.5", "+3"
// and a number too large for long all give no value.
std::optional<long> wholeNumber(const std::string& s) {
    long v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p == b) return std::nullopt;
    while (p < e && *p == ' ') ++p;
    if (p != e) return std::nullopt;
    return v;
}

// The lists may be shorter than the number of layers; a missing item reads as an empty text.
std::string itemOr(const std::vector<std::string>& list, int j) {
    return j >= 0 && static_cast<std::size_t>(j) < list.size() ? list[j] : std::string();
}

// The strokes of the line symbol, in twips of the entry box; the first and
// last entries sit a little differently.
struct Stroke {
    int x1, y1, x2, y2;
};
// Row 0 serves entry 1, row 2 entry 6 and row 1 the others; paintEvent picks the row from k_.
const Stroke kStrokes[3][3] = {
    {{120, 480, 480, 240}, {480, 270, 840, 510}, {840, 510, 1200, 270}},
    {{120, 510, 480, 270}, {480, 270, 840, 510}, {840, 510, 1200, 270}},
    {{120, 510, 480, 260}, {480, 240, 840, 480}, {840, 480, 1200, 240}},
};

double px(int twipsValue) {
    return twipsValue / kTwipsPerPixel;
}

}  // namespace

bool legendSymbolOf(const ImageWindowState& st, int j, LegendSymbol& out) {
    // Reset first, so a caller reusing one symbol never keeps the previous layer's values, even
    // when the result is false.
    out = LegendSymbol{};
    if (j < 0 || static_cast<std::size_t>(j) >= st.listVecOverlay.size()) return false;
    const std::optional<long> colour = wholeNumber(itemOr(st.listLegClr, j));
    if (!colour) return false;
    const long c = *colour;
    // Red sits in the lowest byte: 255 is pure red, 65280 pure green and 16711680 pure blue.
    // Higher bits are ignored.
    out.colour = QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
    const std::optional<long> width = wholeNumber(itemOr(st.listLineWidth, j));
    // Capped while still a long, so a huge number cannot overflow the int; a width of 200 draws as
    // 50.
    out.penWidth = width && *width >= 1 ? static_cast<int>(std::min(*width, 50L)) : 1;
    // When no number can be parsed the size is 1, giving a diameter of 4. A size of 2.5 gives 10;
    // zero, negative or infinite sizes give 0.
    const double size = display::parseSingle(itemOr(st.listPointSize, j)).value_or(1.0f);
    out.diameter = std::isfinite(size) && size > 0 ? 4.0 * size : 0.0;
    const std::string kind = itemOr(st.listVecType, j);
    // Only the exact text "true" counts as visible; a missing item means hidden.
    const bool visible = itemOr(st.listVisible, j) == "true";
    if (kind == "point" || kind == "line" || kind == "poly") {
        out.name = itemOr(st.listLegName, j);
        if (!visible) return true;  // a name without a symbol
        out.kind = kind == "point"  ? LegendSymbol::Kind::Point
                   : kind == "line" ? LegendSymbol::Kind::Line
                                    : LegendSymbol::Kind::Poly;
    } else if (!visible) {
        out.name = itemOr(st.listLegName, j);
    }
    return true;
}

bool legendEntryShown(const ImageWindowState& st, int j, const LegendSymbol& s) {
    if (s.kind != LegendSymbol::Kind::None) return true;
    // A hidden layer shows its name; a visible one of an unknown kind nothing.
    return itemOr(st.listVisible, j) != "true";
}

// Six layers are in view. With first at 2, layers 2 to 7 show: a value of 9 gives 4, a value of 1
// gives 1, and 5 leaves 2.
int legendFirstAfterScroll(int first, int value) {
    if (value > first + 5) return value - 5;
    if (value < first) return value;
    return first;
}

// Ten layers allow a first of at most 4. With fewer than six the limit is negative, so the outer
// max must come last to bring it back to 0.
int legendFirstInRange(int first, int layers) {
    return std::max(0, std::min(first, layers - 6));
}

VecLegendEntry::VecLegendEntry(int k, QWidget* parent) : QFrame(parent), k_(k) {
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setAutoFillBackground(true);
    label = ToolDialog::place(new QLabel("Label11", this), "", 120, 600, 1095, 195);
    label->setObjectName(QString("lblLeg%1").arg(k));
    label->setAutoFillBackground(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // As tall as its font needs, within the box.
    label->resize(label->width(), std::max(label->height(), label->fontMetrics().height()));
    label->setMouseTracking(true);
    // The label receives its own mouse events, so eventFilter() has to catch them for the box.
    label->installEventFilter(this);
    setObjectName(QString("frameLeg%1").arg(k));
    highlight(false);
}

// Hides QWidget::show(), hence the qualified call below. update() is needed when the box is
// already visible and only its symbol changed.
void VecLegendEntry::show(const LegendSymbol& s) {
    symbol_ = s;
    label->setText(fromBytes(s.name));
    QFrame::show();
    update();
}

void VecLegendEntry::highlight(bool on) {
    highlighted_ = on;
    const QPalette::ColorRole role = on ? QPalette::ToolTipBase : QPalette::Button;
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(label)}) {
        QPalette pal = w->palette();
        // Only the Window role is overwritten, so the two source roles stay intact for the next
        // switch.
        pal.setColor(QPalette::Window, palette().color(role));
        w->setPalette(pal);
    }
}

void VecLegendEntry::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (symbol_.kind == LegendSymbol::Kind::None) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = symbol_.penWidth;
    switch (symbol_.kind) {
        case LegendSymbol::Kind::Point: {
            // The circle's box is 4 × size pixels high, 1095 twips wide; the
            // circle takes the smaller, centred across with its top at 240.
            const double d = std::min(symbol_.diameter, px(1095));
            // The middle of the symbol area is (8 + 81) / 2 = 44.5 pixels; a circle 10 wide
            // therefore starts at 39.5.
            const double cx = (px(120) + px(1215)) / 2.0;
            p.setPen(QPen(Qt::black, w));
            p.setBrush(symbol_.colour);
            p.drawEllipse(QRectF(cx - d / 2.0, px(240), d, d));
            break;
        }
        case LegendSymbol::Kind::Line: {
            const Stroke* s = kStrokes[k_ == 1 ? 0 : k_ == 6 ? 2 : 1];
            p.setPen(QPen(symbol_.colour, w, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(px(s[i].x1), px(s[i].y1)), QPointF(px(s[i].x2), px(s[i].y2)));
            break;
        }
        case LegendSymbol::Kind::Poly: {
            // Filled whatever the layer's fill switch says.
            p.setPen(QPen(Qt::black, w));
            p.setBrush(symbol_.colour);
            p.drawRoundedRect(QRectF(px(120), px(240), px(1095), px(315)), 4, 4);
            break;
        }
        case LegendSymbol::Kind::None:
            break;
    }
}

void VecLegendEntry::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && clicked) clicked();
}

void VecLegendEntry::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && doubleClicked) doubleClicked();
}

bool VecLegendEntry::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // Only a mouse event may be read as one.
    if (watched == label && (press || doubleClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const auto& handler = press ? clicked : doubleClicked;
        if (handler) handler();
        // Consuming the event stops it at the label. Passed on, it could propagate to the box and
        // run the same callback twice.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace kuv::gui
