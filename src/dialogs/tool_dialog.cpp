/*
 * Provides the base on which tool dialogs are built: it places controls, registers handlers for
 * them and steers a run from the OK click to closing or reshowing the window. Handlers are kept in
 * per-purpose lists of guarded pointers, and the dialog installs itself as event filter on the
 * controls and on its frame, so eventFilter is where they are dispatched. The running_ and
 * unloading_ flags tie the parts together: they refuse a second run, silence lost-focus handlers
 * and, once unloading, drop late file answers. Code that calls out to handlers checks that the
 * dialog still exists before touching it again.
 */
#include "dialogs/tool_dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"
#include "dialogs/frmDialog.h"
#include "dialogs/min_max_keys.h"
#include "host/host.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/tool_input.h"
#include "settings/settings_file.h"

namespace kuv::gui {

bool keepDialogsOpen() {
    return settings().keepDialogsOpen;
}

// Options that were not created are skipped, and anything but a checked Decimeters, Centimeters or
// Feet counts as Meters. That includes a selected "None", so multiplier() and elevationUnit()
// treat it as metres; callers that must tell it apart use elevationUnitOrNone().
UnitOptions::Unit UnitOptions::unit() const {
    if (optDec && optDec->isChecked()) return Unit::Decimeters;
    if (optCent && optCent->isChecked()) return Unit::Centimeters;
    if (optFeet && optFeet->isChecked()) return Unit::Feet;
    return Unit::Meters;
}

double UnitOptions::multiplier() const {
    switch (unit()) {
        case Unit::Decimeters:
            return kDecimeters;
        case Unit::Centimeters:
            return kCentimeters;
        case Unit::Feet:
            return kFeet;
        case Unit::Meters:
            break;
    }
    return kMeters;
}

ElevationUnit UnitOptions::elevationUnit() const {
    switch (unit()) {
        case Unit::Decimeters:
            return ElevationUnit::Decimeters;
        case Unit::Centimeters:
            return ElevationUnit::Centimeters;
        case Unit::Feet:
            return ElevationUnit::Feet;
        case Unit::Meters:
            break;
    }
    return ElevationUnit::Meters;
}

std::optional<ElevationUnit> UnitOptions::elevationUnitOrNone() const {
    if (optNone && optNone->isChecked()) return std::nullopt;
    return elevationUnit();
}

ToolDialog::ToolDialog(const char* formName, const char* caption, int widthTwips, int heightTwips,
                       bool framed, ChildFrame frame) {
    setObjectName(formName);
    setWindowTitle(caption);
    // The main window's face (frmKUV sets the forms' font) and icon.
    setFont(formFont());
    if (QMainWindow* main = mainWindow()) setWindowIcon(main->windowIcon());
    if (frame == ChildFrame::Fixed)
        setFixedSize(twips(widthTwips), twips(heightTwips));
    else
        resize(twips(widthTwips), twips(heightTwips));
    // The frame is looked up by watchFrame, so it has to be called after adoptChild has put the
    // dialog into one.
    if (framed) {
        adoptChild(this, frame);
        watchFrame();
    }
}

void ToolDialog::frameMaximisedWhenActive() {
    const QSize client = size();
    // A fixed dialog has equal minimum and maximum sizes, which would stop it from growing with a
    // maximised frame. Both limits are lifted, and the size it had is kept as the starting size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(client);
    adoptChild(this, ChildFrame::Sizeable);
    maximiseWhenActive_ = true;
    watchFrame();
}

void ToolDialog::watchFrame() {
    QWidget* frame = frameOf(this);
    if (frame == watchedFrame_.data()) return;
    // The filter is taken off the previous frame so that its events no longer count as this
    // dialog's. If the dialog itself was being watched, its filter stays.
    if (watchedFrame_ && watchedFrame_.data() != this) watchedFrame_->removeEventFilter(this);
    watchedFrame_ = frame;
    frame->installEventFilter(this);
}

void ToolDialog::placeWidget(QWidget* w, const char* name, int left, int top, int width,
                             int height) {
    w->setObjectName(QString::fromLatin1(name));
    setTwipsGeometry(w, left, top, width, height);
    // A word-wrapped label is as tall as its lines need.
    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
        const int lines = label->heightForWidth(w->width());
        if (lines > w->height()) w->resize(w->width(), lines);
    }
    // A text control that grew past its parent's right edge ends at that
    // edge, moving left where its text needs the room.
    QWidget* parent = w->parentWidget();
    // Radio buttons and check boxes qualify here; push buttons, though also abstract buttons, keep
    // their place and size.
    const bool textual =
        qobject_cast<QAbstractButton*>(w) != nullptr && qobject_cast<QPushButton*>(w) == nullptr;
    if (parent && textual && w->x() + w->width() > parent->width()) {
        // The control is first cut back to two pixels short of the edge, then grown again to its
        // text. In a parent 200 wide, a control at x 150 is cut to 48; one starting beyond the
        // edge gets a width of 1 rather than a negative one.
        w->resize(std::max(1, parent->width() - 2 - w->x()), w->height());
        growToContent(w);
    }
}

UnitOptions ToolDialog::buildUnitOptions(QWidget* parent, const UnitLayout& layout) {
    UnitOptions u;
    // The order here must match that of the layout's arrays, since one index selects the field,
    // the name, the caption and the position.
    QRadioButton** fields[4] = {&u.optMeters, &u.optDec, &u.optCent, &u.optFeet};
    const char* names[4] = {"optMeters", "optDec", "optCent", "optFeet"};
    for (int i = 0; i < 4; ++i)
        *fields[i] = place(new QRadioButton(layout.captions[i], parent), names[i], layout.left[i],
                           layout.top[i], layout.width[i], layout.height);
    u.optMeters->setChecked(true);
    return u;
}

void ToolDialog::addNoneOption(UnitOptions& units, QWidget* parent, const TwipsBox& box) {
    // Qt makes radio buttons exclusive among those with the same parent, so this must be the
    // parent of the four units; elsewhere "None" and a unit could both be checked.
    units.optNone = place(new QRadioButton("None", parent), "optNone", box.left, box.top, box.width,
                          box.height);
}

FileFrame ToolDialog::placeFileFrame(const FileFrameLayout& layout, std::function<void()> open) {
    FileFrame f = placeNameFrame(layout);
    const TwipsBox& b = layout.button;
    f.button =
        place(new QPushButton("...", f.frame), layout.buttonName, b.left, b.top, b.width, b.height);
    // The button keeps its own copy of the handler, because the next line moves the original into
    // the double-click list.
    connect(f.button, &QPushButton::clicked, this, [open] { open(); });
    openOnDoubleClick(f.box, std::move(open));
    return f;
}

FileFrame ToolDialog::placeNameFrame(const FileFrameLayout& layout) {
    FileFrame f;
    const TwipsBox& g = layout.frame;
    f.frame = place(new QGroupBox(layout.caption, this), layout.frameName, g.left, g.top, g.width,
                    g.height);
    const TwipsBox& b = layout.box;
    f.box = place(new QLineEdit(f.frame), layout.boxName, b.left, b.top, b.width, b.height);
    return f;
}

OkCancel ToolDialog::placeOkCancel(TwipsBox ok, const char* cancelName, TwipsBox cancel,
                                   std::function<void()> run) {
    OkCancel pair;
    pair.ok = place(new QPushButton("OK", this), "cmdOK", ok.left, ok.top, ok.width, ok.height);
    pair.cancel = place(new QPushButton("Cancel", this), cancelName, cancel.left, cancel.top,
                        cancel.width, cancel.height);
    // OK calls the handler directly. Protection against a second start comes from guardedRun, so
    // the handler has to go through it or one of the runs built on it.
    connect(pair.ok, &QPushButton::clicked, this, [run = std::move(run)] { run(); });
    connect(pair.cancel, &QPushButton::clicked, this, [this] { unload(); });
    return pair;
}

void ToolDialog::openOnDoubleClick(QLineEdit* box, std::function<void()> open) {
    doubleClick_.emplace_back(box, std::move(open));
    // A control may be in several of the handler lists. Installing the same filter again does not
    // make Qt call it twice, so each registration can do it without checking.
    box->installEventFilter(this);
}

void ToolDialog::requestFile(const std::string& filter, const std::string& preselect,
                             std::function<void(const std::string&)> onAnswer,
                             const std::string& caption) {
    FileRequest request;
    request.requester = this;
    request.filter = filter;
    request.caption = caption;
    request.preselect = preselect;
    QPointer<ToolDialog> self(this);
    request.onResult = [self, answer = std::move(onAnswer)](const std::string& name) {
        // The answer may come after the dialog has been closed or destroyed, hence the guarded
        // pointer is tested before any member is read. An answer to a dialog that is unloading is
        // dropped.
        if (!self || self->unloading_ || !answer) return;
        answer(name);
    };
    frmDialog::request(std::move(request));
}

void ToolDialog::openImageFile(QLineEdit* box, std::function<void()> afterAnswer) {
    QPointer<QLineEdit> target(box);
    requestFile("|KUV Image File (*.dep)|", "",
                [target, after = std::move(afterAnswer)](const std::string& name) {
                    // The box is guarded separately from the dialog, as it could be deleted on its
                    // own. The text is set before the follow-up runs, so that can read the new
                    // name from the box.
                    if (!target) return;
                    target->setText(fromBytes(name));
                    if (after) after();
                });
}

void ToolDialog::filterNumberKeys(QLineEdit* box, std::function<void()> onEnter, KeyPhase phase) {
    filterNumberKeys(box, "0123456789-.", std::move(onEnter), BadKey::WarnEmptyAndDrop, phase);
}

void ToolDialog::onLeaving(QWidget* control, std::function<void()> handler) {
    leaving_.emplace_back(control, std::move(handler));
    control->installEventFilter(this);
}

void ToolDialog::filterNumberKeys(QLineEdit* box, const char* allowedCharacters,
                                  std::function<void()> onEnter, BadKey badKey, KeyPhase phase) {
    // The first entry for a box and phase settles the key, so a second registration with the same
    // phase has no effect.
    numberKeys_.push_back({box, allowedCharacters, std::move(onEnter), badKey, phase, {}});
    box->installEventFilter(this);
}

void ToolDialog::selectTextOnFocus(QLineEdit* box) {
    selectOnFocus_.emplace_back(box);
    box->installEventFilter(this);
}

bool ToolDialog::filterNumberKey(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    const KeyPhase phase = type == QEvent::KeyPress ? KeyPhase::Press : KeyPhase::Release;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    for (NumberKeys& keys : numberKeys_) {
        if (keys.box.data() != watched) continue;
        if (keys.phase != phase) {
            // A box judged on release remembers the keys pressed as a
            // shortcut: their release, after Control has been let go first,
            // carries the bare letter and is no typed character either.
            if (phase == KeyPhase::Press && !enter && isShortcut(key->modifiers()))
                keys.shortcutKeys.insert(key->key());
            continue;
        }
        // Enter is handled before the shortcut test, so Control+Enter runs the handler too. After
        // the call nothing of the dialog is used, since the handler may have closed it.
        if (enter && keys.onEnter) {
            const std::function<void()> run = keys.onEnter;  // the handler may add boxes
            run();
            return true;
        }
        // With Control+V and Control let go first, the release of V arrives without the modifier
        // and with the text "v". Its code was stored at the press, so it passes here and is
        // forgotten.
        if (phase == KeyPhase::Release && keys.shortcutKeys.erase(key->key()) > 0) return false;
        if (isShortcut(key->modifiers())) return false;
        const QString typed = key->text();
        // Keys that type nothing, and Backspace, Tab and Delete, which type
        // control characters. Enter in a box where it does not run is a key
        // like any other not allowed.
        if (!enter && (typed.size() != 1 || !typed.at(0).isPrint())) return false;
        if (!enter) {
            const QChar ch = typed.at(0);
            // Characters from 128 up are refused without a lookup, as narrowing them to one byte
            // could make them match something else. With "0123456789-." a "5" passes and an "a"
            // goes on to the warning.
            if (ch.unicode() < 128 &&
                keys.allowed.find(static_cast<char>(ch.unicode())) != std::string::npos)
                return false;
        }
        // The box and the rule are copied before the message appears, so nothing below depends on
        // the list entry still being there; the box itself is tested again before it is cleared.
        QPointer<QLineEdit> box = keys.box;
        const BadKey badKey = keys.badKey;
        host().message(MessageIcon::Exclamation, kTitleError, kInvalidValue);
        if (box && badKey != BadKey::WarnAndType) box->clear();
        // On a key press, "12" followed by a bad "x" ends as "12x" with WarnAndType, "x" with
        // WarnAndEmpty and empty with WarnEmptyAndDrop. On release the character is already in the
        // box, so both emptying rules leave it empty and this result no longer keeps it out.
        return badKey == BadKey::WarnEmptyAndDrop;
    }
    return false;
}

bool ToolDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (filterNumberKey(watched, event)) return true;
    if (type == QEvent::FocusIn) {
        // The selection waits for the next turn of the event loop, because the mouse press that
        // gave the focus would otherwise place the cursor afterwards and undo it.
        for (const QPointer<QLineEdit>& box : selectOnFocus_)
            if (box.data() == watched)
                QTimer::singleShot(0, box, [b = box] {
                    if (b) b->selectAll();
                });
    }
    if (type == QEvent::MouseButtonDblClick) {
        for (const auto& [box, open] : doubleClick_) {
            if (box.data() == watched && open) {
                // The handler is copied since it may register further boxes, which could move the
                // list's entries while it runs. Taking the event keeps the box from selecting a
                // word.
                const std::function<void()> handler = open;
                handler();
                return true;
            }
        }
    }
    if (type == QEvent::WindowActivate && maximiseWhenActive_ && watched == watchedFrame_.data()) {
        QWidget* frame = watchedFrame_.data();
        if (frame != this && !frame->isMaximized()) frame->showMaximized();
    }
    // The event is not consumed, so the frame goes on closing. Setting the flag here gives a close
    // by the window's own button the same effect on runs and file answers as unload().
    if (type == QEvent::Close && watched == watchedFrame_.data()) {
        // A closed dialog is no longer loaded, though its deletion comes later.
        unloading_ = true;
        forgetSharedDialog(this);
    }
    // Hiding the dialog for a run also moves the focus; the flags keep that, and closing, from
    // being taken for the user leaving a box.
    if (type == QEvent::FocusOut && !running_ && !unloading_) {
        // The focus has moved already: only a move to another control of
        // this dialog counts as leaving the box.
        QWidget* next = QApplication::focusWidget();
        if (next && next != watched && isAncestorOf(next)) {
            for (const auto& [control, handler] : leaving_)
                if (control.data() == watched && handler) handler();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ToolDialog::guardedRun(QPushButton* ok, const std::function<void()>& body) {
    if (running_ || unloading_) return false;
    // Set before the body starts, because the body may process events, as hideForRun does, and a
    // second click or Enter delivered then must be refused.
    running_ = true;
    QPointer<QPushButton> button(ok);
    if (button) button->setEnabled(false);
    QPointer<ToolDialog> self(this);
    body();
    // The body may have destroyed the dialog, in which case its members must not be touched. The
    // result is still true, as the run did take place.
    if (!self) return true;
    running_ = false;
    if (button) button->setEnabled(true);
    return true;
}

void ToolDialog::hideForRun(bool keepOpen) {
    if (keepOpen) return;
    hideChild(this);
    // Pending events are handled now so that the window disappears before a long run blocks the
    // event loop. They can also close the dialog, so callers test it again afterwards.
    host().processEvents();
}

bool ToolDialog::runHidingOnceValidated(
    QPushButton* ok, const std::function<bool(const std::function<void()>&)>& run,
    bool honoursKeepOpen) {
    bool validated = false;
    // Whether the outputs were written is dropped here; the caller learns only that the entries
    // passed, even if the run failed later.
    runValidated(ok, run, {}, honoursKeepOpen, validated);
    return validated;
}

bool ToolDialog::runHidingUntilFailure(QPushButton* ok,
                                       const std::function<bool(const std::function<void()>&)>& run,
                                       const std::function<void()>& afterRun) {
    bool validated = false;
    return runValidated(ok, run, afterRun, true, validated);
}

bool ToolDialog::runValidated(QPushButton* ok,
                              const std::function<bool(const std::function<void()>&)>& run,
                              const std::function<void()>& afterRun, bool honoursKeepOpen,
                              bool& validated) {
    bool written = false;
    validated = false;
    guardedRun(ok, [&] {
        // The setting is read once, so hiding before the run and closing after it follow the same
        // choice even if the setting changes in between.
        const bool keepOpen = honoursKeepOpen && keepDialogsOpen();
        QPointer<ToolDialog> self(this);
        // The callback refers to locals of this function, so the run may call it only before
        // returning. The validated flag is set before hiding, as hiding processes events that may
        // destroy the dialog.
        written = run([&] {
            validated = true;
            if (self) hideForRun(keepOpen);
        });
        // If the callback was never called, the checks failed and the dialog was not hidden: it
        // stays open with its entries, and afterRun is skipped.
        if (!self || !validated) return;
        if (afterRun) afterRun();
        // Tested again because afterRun may itself have closed the dialog, which must then be
        // neither shown nor unloaded.
        if (!self || unloading_) return;
        if (!written) {
            // The entries come back: the dialog in front, as it was.
            showChild(this);
            activateChild(this);
        } else if (!keepOpen) {
            unload();
        }
    });
    return written;
}

void ToolDialog::unload() {
    // A repeated call does nothing. The flag is set before closing starts, so whatever closing
    // triggers already finds the dialog unloading, and the shared instance is forgotten first so
    // that it is not handed out again.
    if (unloading_) return;
    unloading_ = true;
    forgetSharedDialog(this);
    closeChild(this);
}

std::string ToolDialog::textOf(const QLineEdit* box) {
    return toBytes(box->text());
}

}  // namespace kuv::gui
