/*
 * Maps class names to factories and to shared dialog instances, and opens dialogs from them.
 * openDialog() shows the usual path: obtainDialog() finds or creates the instance, create() frames
 * it, then placeDialog() and showDialog() work on the frame. The maps and the settings state live
 * in function-local statics shared by the whole program. The geometry functions at the end take
 * and return twips, while Qt's widgets hold pixels.
 */
#include "dialogs/dialog_registry.h"

#include <cmath>
#include <map>

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "dialogs/app_context.h"

namespace kuv::gui {

namespace {

// A local static is built on first use, so a factory can be registered during static
// initialisation, whatever order the source files are initialised in.
std::map<std::string, DialogFactory>& factories() {
    static std::map<std::string, DialogFactory> map;
    return map;
}

// The QPointer turns null when its dialog is destroyed. The dead entry stays in the map until a
// lookup or forgetSharedDialog() removes it.
std::map<std::string, QPointer<QWidget>>& sharedInstances() {
    static std::map<std::string, QPointer<QWidget>> map;
    return map;
}

bool& settingsDialogFlag() {
    static bool loaded = false;
    return loaded;
}

std::function<bool()>& settingsOpenQuery() {
    static std::function<bool()> query;
    return query;
}

constexpr char kTagProperty[] = "Tag";

// Twips to pixels, dropping the fraction as the rest of the program does.
int toPixels(float t) {
    // Truncates towards zero: 1000 twips become 66 pixels and -100 become -6. Pixels turned into
    // twips and back keep their value, but twips that are no multiple of 15 lose the remainder.
    return static_cast<int>(std::trunc(t / kTwipsPerPixel));
}
int toTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

QWidget* create(const std::string& dialogClass) {
    auto it = factories().find(dialogClass);
    if (it == factories().end() || !it->second) return nullptr;
    QWidget* dialog = it->second();
    if (!dialog) return nullptr;
    // The frame that comes back is ignored: callers get the dialog itself and reach the frame
    // through frameOf().
    frameDialog(dialog);
    return dialog;
}

}  // namespace

// ---- Registry -------------------------------------------------------------

void registerDialog(const std::string& dialogClass, DialogFactory factory) {
    factories()[dialogClass] = std::move(factory);
}

void unregisterDialog(const std::string& dialogClass) {
    factories().erase(dialogClass);
}

bool isDialogRegistered(const std::string& dialogClass) {
    auto it = factories().find(dialogClass);
    // An entry that holds an empty function counts as unregistered, in line with create().
    return it != factories().end() && it->second;
}

namespace {

std::map<std::string, ModeQuery>& modeQueries() {
    static std::map<std::string, ModeQuery> queries;
    return queries;
}

}  // namespace

void setModeQuery(const std::string& dialogClass, ModeQuery query) {
    // Setting an empty query removes the entry, after which isModeAvailable() accepts any mode
    // word for a registered class.
    if (query)
        modeQueries()[dialogClass] = std::move(query);
    else
        modeQueries().erase(dialogClass);
}

bool isModeAvailable(const std::string& dialogClass, const std::string& modeWord) {
    if (!isDialogRegistered(dialogClass)) return false;
    auto it = modeQueries().find(dialogClass);
    if (it == modeQueries().end() || !it->second) return true;
    return it->second(modeWord);
}

QWidget* newDialog(const std::string& dialogClass) {
    return create(dialogClass);
}

QWidget* sharedDialog(const std::string& dialogClass) {
    if (QWidget* existing = existingSharedDialog(dialogClass)) return existing;
    QWidget* dialog = create(dialogClass);
    // Recorded only on success, so a failed creation is tried again on the next call.
    if (dialog) sharedInstances()[dialogClass] = dialog;
    return dialog;
}

void setSharedDialog(const std::string& dialogClass, QWidget* dialog) {
    // Replaces the entry without closing the instance that was there before.
    sharedInstances()[dialogClass] = dialog;
}

void forgetSharedDialog(const QWidget* dialog) {
    for (auto it = sharedInstances().begin(); it != sharedInstances().end();) {
        // Clears out entries of destroyed dialogs on the way. erase() returns the next iterator,
        // hence the increment in the other branch alone.
        if (!it->second || it->second.data() == dialog)
            it = sharedInstances().erase(it);
        else
            ++it;
    }
}

QWidget* existingSharedDialog(const std::string& dialogClass) {
    auto it = sharedInstances().find(dialogClass);
    if (it == sharedInstances().end()) return nullptr;
    if (!it->second) {
        sharedInstances().erase(it);
        return nullptr;
    }
    return it->second.data();
}

QWidget* frameDialog(QWidget* dialog) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(dialog->parentWidget())) return sub;
    // A top-level window that deletes itself on closing is what adoptChild() leaves when there is
    // no MDI area, so this one is framed already. Without the test it would be adopted a second
    // time.
    if (dialog->isWindow() && dialog->testAttribute(Qt::WA_DeleteOnClose)) return dialog;
    return adoptChild(dialog, ChildFrame::Fixed);
}

void setTag(QWidget* dialog, const QString& word) {
    dialog->setProperty(kTagProperty, word);
}

QString tag(const QWidget* dialog) {
    // A dialog whose property was never set yields an invalid QVariant, which converts to an empty
    // string.
    return dialog->property(kTagProperty).toString();
}

void setSettingsOpenQuery(std::function<bool()> query) {
    settingsOpenQuery() = std::move(query);
}

void setSettingsDialogLoaded(bool loaded) {
    settingsDialogFlag() = loaded;
}

bool settingsDialogLoaded() {
    return settingsDialogFlag();
}

bool settingsOpen() {
    // An installed query replaces both checks below instead of adding to them.
    if (settingsOpenQuery()) return settingsOpenQuery()();
    return settingsDialogLoaded() || existingSharedDialog("frmSysSettings") != nullptr;
}

// ---- Placing and showing ------------------------------------------------------

QWidget* obtainDialog(const std::string& dialogClass, Instance instance) {
    if (dialogClass.empty() || !isDialogRegistered(dialogClass)) return nullptr;
    return instance == Instance::Shared ? sharedDialog(dialogClass) : newDialog(dialogClass);
}

void placeDialog(QWidget* dialog, Placement placement, int topTwips) {
    if (placement == Placement::None) return;
    QWidget* frame = frameOf(dialog);
    QMainWindow* main = mainWindow();
    if (frame == dialog || !main) return;  // a top-level window: the window system places it

    // Single precision, from the widths at this moment.
    const float mainWidth = static_cast<float>(toTwips(main->width()));
    const float width = static_cast<float>(toTwips(frame->width()));
    // Halves survive until toPixels() cuts them: a main window of 1000 pixels and a frame of 301
    // give 7500 - 2257.5 = 5242.5 twips, so 349 pixels. The whole-pixel sum in placeStandard()
    // gives 350 for the same sizes.
    float left = mainWidth / 2.0f - width / 2.0f;
    float top = static_cast<float>(topTwips);

    if (placement == Placement::ClientCentre) {
        QMdiArea* area = mdiArea();
        const float clientHeight =
            area ? static_cast<float>(toTwips(area->viewport()->height())) : 0;
        top = clientHeight / 2.0f - static_cast<float>(toTwips(frame->height())) / 2.0f;
    } else if (placement == Placement::BesidePanel) {
        // The attributes panel where it stands now, shown or hidden; with no
        // panel loaded, an empty rectangle at the origin.
        QRect panel;
        if (QWidget* p = existingSharedDialog("frmCoord")) panel = frameOf(p)->geometry();
        // The gap is 100 twips: a panel whose right edge is at pixel 200 gives 3000 + 100 = 3100
        // twips, so 206 pixels. With the empty rectangle the dialog lands at pixel 6.
        left = static_cast<float>(toTwips(panel.x() + panel.width()) + 100);
        top = static_cast<float>(toTwips(panel.y()));
    }
    frame->move(toPixels(left), toPixels(top));
}

void showDialog(QWidget* dialog) {
    QWidget* frame = frameOf(dialog);
    dialog->show();
    frame->show();
    frame->raise();
    // Inside the MDI area the active window is the area's to set; a top-level frame asks the
    // window system instead.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else {
        frame->activateWindow();
    }
}

QWidget* openDialog(const std::string& dialogClass, Instance instance, Placement placement,
                    int topTwips) {
    QWidget* dialog = obtainDialog(dialogClass, instance);
    if (!dialog) return nullptr;
    QWidget* frame = frameOf(dialog);
    // With Placement::None this test is skipped, and such a window goes on to showDialog() like
    // any other.
    if (placement != Placement::None && (frame->isMinimized() || frame->isMaximized())) {
        frame->showNormal();  // it cannot be moved: it is only restored
        return dialog;
    }
    placeDialog(dialog, placement, topTwips);
    showDialog(dialog);
    return dialog;
}

// ---- Form geometry in twips ---------------------------------------------------

QWidget* findControl(QWidget* dialog, const std::string& name) {
    if (name.empty()) return nullptr;
    // Searches nested children too, so a control inside a group box is found by its own name.
    return dialog->findChild<QWidget*>(QString::fromStdString(name));
}

int topOf(const QWidget* control) {
    return toTwips(control->y());
}
int heightOf(const QWidget* control) {
    return toTwips(control->height());
}

void setTopOf(QWidget* control, int twips) {
    control->move(control->x(), toPixels(twips));
}

void setHeightOf(QWidget* control, int twips) {
    const QSize size(control->width(), toPixels(twips));
    // Equal minimum and maximum sizes are the mark of setFixedSize(). A plain resize() would be
    // held to the old limits, so the fixed size itself is replaced.
    if (control->minimumSize() == control->maximumSize()) {
        control->setFixedSize(size);
    } else {
        control->resize(size);
    }
}

void setWidthOf(QWidget* control, int twips) {
    const QSize size(toPixels(twips), control->height());
    // Same distinction as in setHeightOf(): a fixed control needs new limits, not just a new size.
    if (control->minimumSize() == control->maximumSize()) {
        control->setFixedSize(size);
    } else {
        control->resize(size);
    }
}

int dialogWidth(QWidget* dialog) {
    return toTwips(frameOf(dialog)->width());
}
int dialogHeight(QWidget* dialog) {
    return toTwips(frameOf(dialog)->height());
}

void setDialogSize(QWidget* dialog, int widthTwips, int heightTwips) {
    QWidget* frame = frameOf(dialog);
    const QSize target(toPixels(widthTwips), toPixels(heightTwips));
    // Taken before anything is resized, because both the client and the frame change by it. A
    // frame of 280 × 190 pixels set to 4500 × 3000 twips (300 × 200) gives 20 × 10, and adding
    // that to the client keeps the border's thickness.
    const QSize delta = target - frame->size();
    if (frame != dialog) {
        // The client area follows the frame; a fixed-size client is resized with it.
        if (dialog->minimumSize() == dialog->maximumSize()) {
            dialog->setFixedSize(dialog->size() + delta);
        } else {
            dialog->resize(dialog->size() + delta);
        }
    }
    if (frame->minimumSize() == frame->maximumSize()) {
        frame->setFixedSize(target);
    } else {
        frame->resize(target);
    }
}

}  // namespace kuv::gui
