/*
 * Builds the toolbar row as labels from toolbarTable() and drives it by pointer events.
 * eventFilter receives the mouse events of the labels, the strip and the client area, converts
 * pixels to twips and calls the handler that fits the control's role. For buttons, onMove, onDown
 * and onUp choose the picture through show and restore, while onClick runs the command, with an
 * entry in hooks_.commands taking precedence over the table's. controls_ must stay in row order,
 * since layOutRow places each control from the one before it. The measure toggle mirrors the
 * shared flag distanceMode.
 */
#include "shell/toolbar.h"

#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include "dialogs/app_context.h"
#include "settings/shared_flags.h"

namespace kuv::gui {

namespace {

constexpr int kControlHeight = 330;   // twips: every row control is 22 pixels high
constexpr int kStripHeight = 420;     // twips: the strip's height at start-up
constexpr int kFirstAfterGrip = 197;  // twips from a grip's or separator's Left to the next button
constexpr float kRowReach = 7690.0f;  // twips: the grip limit's measure of the row

// Cuts towards zero instead of rounding: at 15 twips to the pixel, 202 twips are 13.47 pixels and
// give 13.
int toPixels(float t) {
    return static_cast<int>(std::trunc(t / kTwipsPerPixel));
}

// A picture that cannot be loaded is replaced by a transparent one of the same size, so the
// control keeps its place in the row and still reacts to the pointer.
QPixmap loadPicture(const std::filesystem::path& folder, const std::string& file, int w, int h) {
    QPixmap p;
    if (!p.load(QString::fromStdString((folder / file).string())) || p.isNull()) {
        p = QPixmap(w, h);
        p.fill(Qt::transparent);
    }
    return p;
}

}  // namespace

Toolbar::Toolbar(QWidget* strip, QWidget* clientArea, const std::filesystem::path& pictureFolder,
                 Hooks hooks)
    : QObject(strip), strip_(strip), clientArea_(clientArea), hooks_(std::move(hooks)) {
    // The row height in pixels, 330 / 15 = 22, shared by the labels and their pictures.
    const int h = twips(kControlHeight);
    for (const ToolbarRow& row : toolbarTable()) {
        Control c;
        // Only the address is kept, so the table must stay in place for as long as the toolbar
        // lives.
        c.row = &row;
        // The strip is the label's parent and deletes it; controls_ merely points to it.
        c.label = new QLabel(strip_);
        c.label->setObjectName(QString::fromStdString(row.name));
        const int w = twips(row.width);
        c.label->setFixedSize(w, h);
        // Without tracking, Qt reports moves only while a mouse button is held, and hovering would
        // go unnoticed.
        c.label->setMouseTracking(true);
        if (!row.tooltip.empty()) c.label->setToolTip(QString::fromStdString(row.tooltip));
        switch (row.role) {
            case ToolbarRole::Button:
                c.normal = loadPicture(pictureFolder, row.picture + "_normal.png", w, h);
                // show draws the normal picture from this copy. It is filled for the Button role
                // alone, so show must not be used on the grip, separators or measure toggle, whose
                // copy is empty.
                c.normalCopy = c.normal;
                c.hover = loadPicture(pictureFolder, row.picture + "_hover.png", w, h);
                c.pressed = loadPicture(pictureFolder, row.picture + "_pressed.png", w, h);
                break;
            case ToolbarRole::MeasureToggle:
                c.normal = loadPicture(pictureFolder, row.picture + "_off.png", w, h);
                c.pressed = loadPicture(pictureFolder, row.picture + "_on.png", w, h);
                break;
            default:
                c.normal = loadPicture(pictureFolder, row.picture + ".png", w, h);
                break;
        }
        c.label->setPixmap(c.normal);
        c.label->installEventFilter(this);
        c.label->show();
        controls_.push_back(c);
    }
    strip_->setMouseTracking(true);
    strip_->installEventFilter(this);
    // The client area is optional. Without it, nothing here calls clientAreaMouseMove in answer to
    // pointer events.
    if (clientArea_) {
        clientArea_->setMouseTracking(true);
        clientArea_->installEventFilter(this);
    }

    refreshAvailability();

    // Every control vertically centred in the strip, the grip at Left 5.
    const int top = toPixels((stripHeightTwips() - kControlHeight) / 2.0f);
    for (Control& c : controls_) c.label->move(c.label->x(), top);
    layOutRow(5);
}

int Toolbar::stripHeightTwips() const {
    // The strip's own height once it is fixed, else the height start-up gives it.
    if (strip_->minimumHeight() == strip_->maximumHeight() && strip_->height() > 0) {
        return strip_->height() * kTwipsPerPixel;
    }
    return kStripHeight;
}

int Toolbar::screenWidthTwips() const {
    if (hooks_.screenWidthTwips) return hooks_.screenWidthTwips();
    QScreen* screen = strip_->screen() ? strip_->screen() : QGuiApplication::primaryScreen();
    // With no screen the width is 0, and gripMouseMove then rejects every drag.
    return screen ? screen->geometry().width() * kTwipsPerPixel : 0;
}

// Both versions of find return an index into controls_, or -1 when nothing matches, which callers
// must test before indexing. Names are compared with the object name given in the constructor.
int Toolbar::find(const QString& name) const {
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].label->objectName() == name) return static_cast<int>(i);
    }
    return -1;
}

int Toolbar::find(const QObject* label) const {
    for (size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i].label == label) return static_cast<int>(i);
    }
    return -1;
}

QLabel* Toolbar::control(const QString& name) const {
    const int i = find(name);
    return i < 0 ? nullptr : controls_[i].label;
}

Toolbar::Picture Toolbar::picture(const QString& name) const {
    const int i = find(name);
    return i < 0 ? Picture::Normal : controls_[i].shown;
}

float Toolbar::leftOf(const QString& name) const {
    const int i = find(name);
    return i < 0 ? 0 : controls_[i].left;
}

void Toolbar::layOutRow(float gripLeft) {
    const int fileOpen = find("imgFileOpenButton");
    // This one button's width is the step after every button, whatever the others measure; 360
    // twips stand in when it is not in the row.
    const float w = fileOpen < 0 ? 360.0f : controls_[fileOpen].label->width() * kTwipsPerPixel;
    for (size_t i = 0; i < controls_.size(); ++i) {
        Control& c = controls_[i];
        if (i == 0) {
            c.left = gripLeft;
        } else {
            const Control& before = controls_[i - 1];
            const bool afterGap =
                before.row->role == ToolbarRole::Grip || before.row->role == ToolbarRole::Separator;
            // Positions add up in unrounded twips and are cut to pixels only for the move, so
            // fractions do not build up along the row. With the grip at 5, the next control is at
            // 202 (pixel 13), and with a step of 360 the one after is at 562 (pixel 37).
            c.left = before.left + (afterGap ? kFirstAfterGrip : w);
        }
        c.label->move(toPixels(c.left), c.label->y());
    }
}

bool Toolbar::available(const Control& c) const {
    // A command the shell supplies makes the button available whether or not the table's dialog
    // class is registered, matching the precedence in onClick.
    if (hooks_.commands.count(c.row->name)) return true;
    switch (c.row->command) {
        case ToolbarCommand::OpenDialog:
            return isCommandAvailable(c.row->open);
        case ToolbarCommand::PrintImage:
            return static_cast<bool>(hooks_.printImage);
        default:
            return true;
    }
}

void Toolbar::refreshAvailability() {
    for (Control& c : controls_) {
        // The other roles stay enabled, so the grip can be dragged and the toggle switched
        // regardless of what is registered.
        if (c.row->role == ToolbarRole::Button) c.label->setEnabled(available(c));
    }
}

void Toolbar::repaintButton(const QString& name) {
    if (QLabel* l = control(name)) l->repaint();
}

void Toolbar::show(Control& c, Picture p) {
    c.shown = p;
    switch (p) {
        case Picture::Normal:
            c.label->setPixmap(c.normalCopy);
            break;
        case Picture::Hover:
            c.label->setPixmap(c.hover);
            break;
        case Picture::Pressed:
            c.label->setPixmap(c.pressed);
            break;
    }
}

// Every hover button but `except` shows its normal picture again.
void Toolbar::restore(int except) {
    for (size_t i = 0; i < controls_.size(); ++i) {
        Control& c = controls_[i];
        if (static_cast<int>(i) == except || c.row->role != ToolbarRole::Button) continue;
        if (c.shown != Picture::Normal) show(c, Picture::Normal);
    }
}

void Toolbar::setHelp(const std::string& text) {
    if (hooks_.setHelpText) hooks_.setHelpText(QString::fromStdString(text));
}

void Toolbar::onMove(int i, int buttons, float x, float y) {
    Control& c = controls_[i];
    // Set before the enabled test, so that a disabled button gives its help text too.
    setHelp(c.row->help);
    if (!c.label->isEnabled()) {
        // A disabled button only tells what it would do.
        restore(-1);
        return;
    }
    restore(i);
    // Mask 0 means hovering and 1 the left button alone. Other masks, such as 2 for the right
    // button or 3 for left and right, leave this button's picture as it is.
    if (buttons == 0) {
        show(c, Picture::Hover);
    } else if (buttons == 1) {
        const float w = static_cast<float>(c.row->width);
        const float h = static_cast<float>(kControlHeight);
        // Qt keeps sending moves to the label that was pressed, so x and y can lie outside it. At
        // y = 345, beyond the 330 of the row height, the button shows its normal picture, and
        // dragging back inside shows it pressed again.
        const bool inside = x > 0 && x <= w && y >= 0 && y <= h;
        show(c, inside ? Picture::Pressed : Picture::Normal);
    }
}

void Toolbar::onDown(int i) {
    if (controls_[i].label->isEnabled()) show(controls_[i], Picture::Pressed);
}

void Toolbar::onUp(int i) {
    Control& c = controls_[i];
    if (!c.label->isEnabled()) return;
    show(c, c.row->releaseShowsNormal ? Picture::Normal : Picture::Hover);
}

void Toolbar::onClick(int i) {
    Control& c = controls_[i];
    if (!c.label->isEnabled()) return;
    // repaint draws at once instead of queuing an update, so the current picture is on screen
    // before the command starts.
    if (c.row->repaintsOnClick) c.label->repaint();
    if (auto it = hooks_.commands.find(c.row->name); it != hooks_.commands.end()) {
        // An entry in the map takes over the click completely: the table's command does not run
        // afterwards, even if the entry holds no function.
        if (it->second) it->second();
        return;
    }
    switch (c.row->command) {
        case ToolbarCommand::OpenDialog:
            openTool(c.row->open);
            break;
        case ToolbarCommand::PrintImage:
            if (hooks_.printImage) hooks_.printImage();
            break;
        case ToolbarCommand::ToggleDistance:
            distanceClick();
            break;
        case ToolbarCommand::None:
            break;
    }
}

// These four methods give access by name to the handlers that eventFilter calls by index. An
// unknown name, or a control that is not a button, is ignored. buttonClick runs the command
// directly, with no need for a press and release first.
void Toolbar::buttonMouseMove(const QString& name, int buttons, float x, float y) {
    const int i = find(name);
    if (i >= 0 && controls_[i].row->role == ToolbarRole::Button) onMove(i, buttons, x, y);
}

void Toolbar::buttonMouseDown(const QString& name) {
    const int i = find(name);
    if (i >= 0 && controls_[i].row->role == ToolbarRole::Button) onDown(i);
}

void Toolbar::buttonMouseUp(const QString& name) {
    const int i = find(name);
    if (i >= 0 && controls_[i].row->role == ToolbarRole::Button) onUp(i);
}

void Toolbar::buttonClick(const QString& name) {
    const int i = find(name);
    if (i >= 0 && controls_[i].row->role == ToolbarRole::Button) onClick(i);
}

void Toolbar::distanceMouseMove() {
    const int i = find("imgDistance");
    if (i >= 0) setHelp(controls_[i].row->help);
    restore(-1);
}

void Toolbar::distanceClick() {
    // A reference, so the next line changes the shared flag itself; distanceOn_ and the picture
    // are then brought into line with it.
    bool& mode = kuv::shellFlags().distanceMode;
    mode = !mode;
    distanceOn_ = mode;
    const int i = find("imgDistance");
    if (i >= 0) controls_[i].label->setPixmap(mode ? controls_[i].pressed : controls_[i].normal);
}

void Toolbar::backgroundMouseMove() {
    restore(-1);
}

// Override cursors form a stack and each restore removes one, hence the loop until none is left.
// The flag is read again because other code can change it without passing through distanceClick,
// and the toggle's picture would otherwise be out of date.
void Toolbar::clientAreaMouseMove() {
    setHelp("");
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    restore(-1);
    distanceOn_ = kuv::shellFlags().distanceMode;
    const int i = find("imgDistance");
    if (i >= 0) {
        controls_[i].label->setPixmap(distanceOn_ ? controls_[i].pressed : controls_[i].normal);
    }
    // Repaints, but no user input inside a pointer handler.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Toolbar::gripMouseMove(int buttons, float x) {
    restore(-1);
    if (buttons != 1) return;  // the left button alone; a chord does not drag
    Control& grip = controls_.front();
    // Puts the middle of the grip under the pointer. x counts from the grip's current left edge,
    // so with Left 5, x = 300 and a grip 120 wide the new Left is 5 + 300 - 60 = 245. On a screen
    // of 1920 pixels, or 28800 twips, values from 21110 upwards are rejected below.
    const float newLeft = grip.left + x - static_cast<float>(grip.row->width) / 2.0f;
    // The measure is the screen's width, not the strip's; a rejected move changes nothing.
    if (newLeft < 0 || newLeft + kRowReach >= static_cast<float>(screenWidthTwips())) return;
    layOutRow(newLeft);
    const int distance = find("imgDistance");
    const int wd = find("imgWD");
    // layOutRow has set the toggle's x; here its y is set as well, centred in the strip by the
    // height of imgWD.
    if (distance >= 0 && wd >= 0) {
        QLabel* l = controls_[distance].label;
        const float h = static_cast<float>(controls_[wd].label->height() * kTwipsPerPixel);
        l->move(l->x(), toPixels((stripHeightTwips() - h) / 2.0f));
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool Toolbar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
        // Other events, painting among them, go on to the widget untouched.
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);

    if (watched == clientArea_ || watched == strip_) {
        if (type == QEvent::MouseMove) {
            if (watched == clientArea_) {
                clientAreaMouseMove();
            } else {
                backgroundMouseMove();
            }
        }
        // The strip and the client area are only observed, so they still handle the event
        // themselves. Events on row controls are consumed by returning true.
        return false;
    }

    const int i = find(watched);
    if (i < 0) return false;
    Control& c = controls_[i];
    // The position is relative to the label and in pixels, while the handlers compare twips: pixel
    // 10 becomes 150.
    const float x = static_cast<float>(mouse->position().x() * kTwipsPerPixel);
    const float y = static_cast<float>(mouse->position().y() * kTwipsPerPixel);
    // Qt's values for these buttons are 1, 2 and 4, the mask the handlers expect; further buttons
    // are dropped so that they cannot disturb the comparison with 1.
    const int buttons =
        static_cast<int>(mouse->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton));

    switch (c.row->role) {
        case ToolbarRole::Grip:
            if (type == QEvent::MouseMove) gripMouseMove(buttons, x);
            return true;
        case ToolbarRole::Separator:
            if (type == QEvent::MouseMove) backgroundMouseMove();
            return true;
        case ToolbarRole::MeasureToggle:
        case ToolbarRole::Button:
            break;
    }

    const bool isButton = c.row->role == ToolbarRole::Button;
    switch (type) {
        case QEvent::MouseMove:
            if (isButton) {
                onMove(i, buttons, x, y);
            } else {
                distanceMouseMove();
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The second press of a double click goes down like any other but
            // gives no second click.
            pressedOn_ = i;
            pressIsDouble_ = type == QEvent::MouseButtonDblClick;
            if (isButton) onDown(i);
            break;
        case QEvent::MouseButtonRelease: {
            // Comes before the click, so the button has its released picture by the time its
            // command runs.
            if (isButton) onUp(i);
            // A click needs the left button to go down and come up on the same control, with the
            // pointer still inside. In a double click Qt sends press, release, double click,
            // release, so the first release clicks and the second does not.
            const bool click = mouse->button() == Qt::LeftButton && pressedOn_ == i &&
                               !pressIsDouble_ &&
                               c.label->rect().contains(mouse->position().toPoint());
            // Forgotten only when the last held button comes up, so releasing the right button
            // first does not cancel a left click in progress. This must follow the test above,
            // which reads the value, and it precedes the command, which may handle further events.
            if (mouse->buttons() == Qt::NoButton) pressedOn_ = -1;
            if (click) {
                if (isButton) {
                    onClick(i);
                } else {
                    distanceClick();
                }
            }
            break;
        }
        default:
            break;
    }
    return true;
}

}  // namespace kuv::gui
