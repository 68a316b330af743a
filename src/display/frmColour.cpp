/*
 * A shared colour chooser that edits one colour and hands it to whichever requester asked last.
 * The colour is held twice, as three channel values in chosen_ and as one packed number in
 * sampleValue_, and every change has to keep the two in step with the sample, text boxes and
 * pointers. Clicks on basic colours, pointer drags and typed values all arrive through
 * eventFilter, which passes them to the method that updates this state. OK gives the packed number
 * to the request's callback, and closeEvent then drops the request and may return the focus to the
 * requester.
 */
#include "display/frmColour.h"

#include <cmath>

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/dialog_registry.h"
#include "dialogs/form_style.h"
#include "raster/number_text.h"

namespace kuv::gui {

namespace {

struct BasicColour {
    const char* name;
    int r, g, b;
};

const BasicColour kBasicColours[20] = {
    {"Black", 0, 0, 0},
    {"White", 255, 255, 255},
    {"Red", 255, 0, 0},
    {"Green", 0, 255, 0},
    {"Blue", 0, 0, 255},
    {"Yellow", 255, 255, 0},
    {"Magenta", 255, 0, 255},
    {"Cyan", 0, 255, 255},
    {"Dark Red", 186, 0, 0},
    {"Dark Green", 0, 150, 0},
    {"Dark Blue", 0, 0, 150},
    {"Orange", 255, 150, 0},
    {"Pink", 255, 222, 222},
    {"Cream", 255, 255, 210},
    {"Teal", 0, 171, 171},
    {"Brown", 150, 90, 0},
    {"Light Gray", 200, 200, 200},
    {"Medium-Light Gray", 150, 150, 150},
    {"Medium-Dark Gray", 75, 75, 75},
    {"Dark Gray", 20, 20, 20},
};

// Layout in twips.
constexpr int kBoxSize = 375;
constexpr int kBoxPitch = 480;
constexpr int kBoxesLeft = 120;
constexpr int kBoxesTop = 360;
constexpr int kFrameLeft = 2160;
constexpr int kFrameTop = 120;
constexpr int kFrameWidth = 3060;
constexpr int kFrameHeight = 3015;
constexpr int kBarTop = 300;
constexpr int kBarWidth = 135;
constexpr int kBarHeight = 2560;
constexpr int kBarLefts[3] = {240, 840, 1440};
constexpr int kPointerSize = 240;
constexpr int kColumnLeft = 2040;

// A gradient bar: black at the top to the full channel at the bottom.
class GradientBar : public QFrame {
  public:
    // The channel picks the one colour component that varies down the bar: 0 red, 1 green, 2 blue.
    GradientBar(int channel, QWidget* parent) : QFrame(parent), channel_(channel) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        setFocusPolicy(Qt::TabFocus);
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        QPainter p(this);
        const QRect inner = contentsRect();
        const int h = inner.height();
        if (h <= 0) return;
        // Row i of the inner area gets intensity i / (H / 256), H / 256 in
        // single precision, rounded half to even.
        const float step = static_cast<float>(h) / 256.0f;
        // With an inner height of 512 the step is 2, so row 3 gives 1.5 and becomes 2, while row
        // 511 gives 255.5, rounds to 256 and needs the cap below. A bar shorter than 256 rows
        // skips intensities and ends a little under 255.
        for (int i = 0; i < h; ++i) {
            int v =
                static_cast<int>(roundHalfEven(static_cast<double>(i) / static_cast<double>(step)));
            if (v > 255) v = 255;
            QColor c(channel_ == 0 ? v : 0, channel_ == 1 ? v : 0, channel_ == 2 ? v : 0);
            p.setPen(c);
            p.drawLine(inner.left(), inner.top() + i, inner.right(), inner.top() + i);
        }
    }

  private:
    int channel_;
};

// The pointer beside a bar: a small triangle pointing at the bar.
class ChannelPointer : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width(), h = height();
        // The tip is on the left edge because the pointer stands to the right of its bar.
        const QPointF tri[3] = {{1.0, h / 2.0}, {w - 2.0, 2.0}, {w - 2.0, h - 2.0}};
        p.setPen(QPen(Qt::black, 1.0));
        p.setBrush(palette().color(QPalette::Button));
        p.drawPolygon(tri, 3);
    }
};

}  // namespace

frmColour* frmColour::instance() {
    return qobject_cast<frmColour*>(existingSharedDialog("frmColour"));
}

// The start colour is read only when the chooser is created. The factory uses the request by
// reference, so moving it into request_ has to wait until sharedDialog has returned.
frmColour* frmColour::open(Request request) {
    frmColour* chooser = sharedDialog<frmColour>("frmColour", [&request] {
        auto* d = new frmColour;
        d->load(request);
        adoptChild(d, ChildFrame::Fixed);
        return d;
    });
    // A later request takes over the answer; the channels shown stay.
    chooser->request_ = std::move(request);
    openAtStandardPlace(chooser);
    return chooser;
}

frmColour::frmColour(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmColour"));
    setWindowTitle(QStringLiteral("Colour"));
    setFont(formFont());
    setFixedSize(twips(kWidth), twips(kHeight));

    auto* caption = new QLabel(QStringLiteral("Basic Colours"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    setTwipsGeometry(caption, kBoxesLeft, 120);

    for (int i = 0; i < 20; ++i) {
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("pic%1").arg(i + 1));
        box->setFrameStyle(QFrame::Box | QFrame::Plain);
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window,
                     QColor(kBasicColours[i].r, kBasicColours[i].g, kBasicColours[i].b));
        box->setPalette(pal);
        box->setToolTip(QString::fromLatin1(kBasicColours[i].name));
        // Boxes fill rows of four: index 5 (Yellow) lands in column 1, row 1, at 600, 840 twips.
        // Its object name and the number given to takeBasicColour count from 1, so it is number 6.
        setTwipsGeometry(box, kBoxesLeft + (i % 4) * kBoxPitch, kBoxesTop + (i / 4) * kBoxPitch,
                         kBoxSize, kBoxSize);
        box->installEventFilter(this);
        basic_[static_cast<size_t>(i)] = box;
    }

    frame1_ = new QGroupBox(QStringLiteral("User Defined Colours"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    setTwipsGeometry(frame1_, kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    frame1_->installEventFilter(this);

    picSample_ = new QFrame(frame1_);
    picSample_->setObjectName(QStringLiteral("picSample"));
    picSample_->setFrameStyle(QFrame::Box | QFrame::Plain);
    picSample_->setAutoFillBackground(true);
    setTwipsGeometry(picSample_, kColumnLeft, kBarTop, 495, 495);

    const char* names[3] = {"Red", "Green", "Blue"};
    const int labelTops[3] = {1000, 1650, 2300};
    for (int c = 0; c < 3; ++c) {
        auto* label = new QLabel(QString::fromLatin1(names[c]), frame1_);
        label->setObjectName(QStringLiteral("lbl%1").arg(QString::fromLatin1(names[c])));
        setTwipsGeometry(label, kColumnLeft, labelTops[c]);

        auto* box = new QLineEdit(frame1_);
        box->setObjectName(QStringLiteral("txt%1").arg(QString::fromLatin1(names[c])));
        setTwipsGeometry(box, kColumnLeft, labelTops[c] + 230, 615, 285);
        box->installEventFilter(this);
        boxes_[static_cast<size_t>(c)] = box;

        auto* bar = new GradientBar(c, frame1_);
        bar->setObjectName(QStringLiteral("pic%1").arg(QString::fromLatin1(names[c])));
        setTwipsGeometry(bar, kBarLefts[c], kBarTop, kBarWidth, kBarHeight);
        bars_[static_cast<size_t>(c)] = bar;

        auto* ptr = new ChannelPointer(frame1_);
        ptr->setObjectName(QStringLiteral("img%1").arg(QString::fromLatin1(names[c])));
        setTwipsGeometry(ptr, kBarLefts[c] + kBarWidth, kBarTop, kPointerSize, kPointerSize);
        ptr->installEventFilter(this);
        pointers_[static_cast<size_t>(c)] = ptr;
    }

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    setTwipsGeometry(cmdOK_, kBoxesLeft, 3075, 855, 315);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    setTwipsGeometry(cmdCancel_, kBoxesLeft + 1080, 3075, 855, 315);
    connect(cmdOK_, &QPushButton::clicked, this, &frmColour::okClicked);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmColour::cancelClicked);
}

// Unpacks red + 256 green + 65536 blue: 38655 gives 255, then 38400 / 256 = 150, then 0, which is
// Orange. sampleValue_ keeps the start value as it came, so OK returns that value until a channel
// is set or a basic colour taken.
void frmColour::load(const Request& request) {
    const std::uint32_t v = static_cast<std::uint32_t>(request.startColour);
    chosen_ = {static_cast<int>(v & 255u), static_cast<int>((v & 65280u) / 256u),
               static_cast<int>((v & 16711680u) / 65536u)};
    sampleValue_ = request.startColour;
    showSample();
    for (int c = 0; c < 3; ++c) {
        boxes_[static_cast<size_t>(c)]->setText(QString::number(chosen_[static_cast<size_t>(c)]));
        placePointer(static_cast<Channel>(c));
    }
}

void frmColour::showSample() {
    QPalette pal = picSample_->palette();
    pal.setColor(QPalette::Window, colourFromValue(sampleValue_));
    picSample_->setPalette(pal);
}

// Updates the stored channel, the packed number and the sample, but not the text box or pointer,
// which callers handle because one of them is usually the source of the change. The value must lie
// in 0..255, or it would spill into the neighbouring channel of the packed sum.
void frmColour::setChannel(Channel c, int value) {
    chosen_[c] = value;
    sampleValue_ = chosen_[Red] + 256 * chosen_[Green] + 65536 * chosen_[Blue];
    showSample();
}

// Puts the pointer's centre, not its top, at the value's share of the bar height. For a bar at y
// 20 with height 170 and a pointer 16 high, value 51 gives 20 + 34 - 8 = 46.
void frmColour::placePointer(Channel c) {
    QWidget* bar = bars_[c];
    QWidget* ptr = pointers_[c];
    const double top = bar->y() + bar->height() * chosen_[c] / 255.0 - ptr->height() / 2.0;
    ptr->move(bar->x() + bar->width(), static_cast<int>(std::lround(top)));
}

// The inverse of placePointer. localY counts from the pointer's own top, so adding ptr->y() turns
// it into frame coordinates, and subtracting half centres the pointer under the mouse. The limits
// keep that centre on the bar, which keeps the value in 0..255: with the bar at y 20, height 170
// and half 8, a top of 46 gives 34 / 170 * 255 = 51.
void frmColour::dragPointer(Channel c, int localY) {
    QWidget* bar = bars_[c];
    QWidget* ptr = pointers_[c];
    const int half = ptr->height() / 2;
    const int lower = bar->y() - half;
    const int upper = bar->y() + bar->height() - half;
    int top = ptr->y() + localY - half;
    if (top < lower) top = lower;
    if (top > upper) top = upper;
    ptr->move(ptr->x(), top);
    const double v = static_cast<double>(top + half - bar->y()) / bar->height() * 255.0;
    setChannel(c, static_cast<int>(roundHalfEven(v)));
    boxes_[c]->setText(QString::number(chosen_[c]));
}

// Takes a number from 1 to 20. All three channels are replaced together, so the sample is
// repainted once instead of passing through mixed colours.
void frmColour::takeBasicColour(int number) {
    const BasicColour& b = kBasicColours[number - 1];
    chosen_ = {b.r, b.g, b.b};
    sampleValue_ = b.r + 256 * b.g + 65536 * b.b;
    showSample();
    for (int c = 0; c < 3; ++c) {
        boxes_[static_cast<size_t>(c)]->setText(QString::number(chosen_[static_cast<size_t>(c)]));
        placePointer(static_cast<Channel>(c));
    }
}

void frmColour::takeTypedValue(Channel c) {
    // Anything that is no number from 0 to 255 counts as out of range.
    auto x = parseNumber(boxes_[c]->text().toStdString());
    // The range is tested before rounding: 254.6 becomes 255, but 255.2 is refused and sets 0. NaN
    // fails both comparisons and is refused too.
    if (x && *x >= 0.0 && *x <= 255.0) {
        setChannel(c, static_cast<int>(roundHalfEven(*x)));
    } else {
        setChannel(c, 0);
        boxes_[c]->setText(QStringLiteral("0"));
    }
    placePointer(c);
}

// Works on a copy, so the request stays whole even if the callback opens the chooser again and
// replaces request_. Without a requester no callback runs, but the window still closes.
void frmColour::okClicked() {
    Request r = request_;
    if (r.requester && r.onOk) r.onOk(sampleValue_);
    closeChild(this);
}

void frmColour::cancelClicked() {
    Request r = request_;
    if (r.requester && r.onCancel) r.onCancel();
    closeChild(this);
}

// Closing by any route ends here, and this handler calls neither callback. A close that the base
// class refuses leaves the request in place.
void frmColour::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted()) return;
    // Must be read before the request is reset on the next line; the QPointer turns null if the
    // requester is destroyed meanwhile.
    QPointer<QWidget> target = request_.focusRequesterOnClose ? request_.requester : nullptr;
    request_ = Request{};
    if (target) {
        // A requester inside an MDI area needs its sub-window made active before it is given the
        // focus.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(target->parentWidget()); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        target->activateWindow();
        target->setFocus();
    }
}

// Returning true consumes an event; whatever falls through still reaches the watched widget, so a
// text box keeps its normal focus and key handling.
bool frmColour::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    for (int i = 0; i < 20; ++i) {
        if (watched == basic_[static_cast<size_t>(i)] && type == QEvent::MouseButtonPress) {
            takeBasicColour(i + 1);
            return true;
        }
    }
    for (int c = 0; c < 3; ++c) {
        const Channel ch = static_cast<Channel>(c);
        if (watched == pointers_[static_cast<size_t>(c)]) {
            if (type == QEvent::MouseButtonPress) {
                dragging_[ch] = true;
                return true;
            }
            if (type == QEvent::MouseMove) {
                // Moves are consumed even when no drag is under way, but only a press on this
                // pointer lets them change the channel.
                if (dragging_[ch])
                    dragPointer(ch, static_cast<QMouseEvent*>(event)->position().toPoint().y());
                return true;
            }
            if (type == QEvent::MouseButtonRelease) {
                dragging_[ch] = false;
                return true;
            }
        }
        if (watched == boxes_[static_cast<size_t>(c)]) {
            QLineEdit* box = boxes_[static_cast<size_t>(c)];
            if (type == QEvent::FocusIn) {
                // Selecting waits for the event loop, because the mouse press that brought the
                // focus would otherwise place the cursor and clear the selection. Naming the box
                // as context cancels the call if the box is destroyed first.
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
            } else if (type == QEvent::FocusOut) {
                takeTypedValue(ch);
            } else if (type == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    takeTypedValue(ch);
                    // Moving the focus away raises FocusOut, which takes the same text again with
                    // the same result.
                    bars_[static_cast<size_t>(c)]->setFocus();
                    return true;
                }
            }
        }
    }
    // A release on the frame itself ends a drag on whichever pointer it began.
    if (watched == frame1_ && type == QEvent::MouseButtonRelease) dragging_ = {false, false, false};
    return QWidget::eventFilter(watched, event);
}

}  // namespace kuv::gui
