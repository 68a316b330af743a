#include "shell/tool_opener.h"

#include <cmath>
#include <map>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>

#include "shell/app_context.h"
#include "shell/frmSysSettings.h"

namespace kuv::gui {

namespace {

std::map<std::string, DialogFactory>& factories() {
    static std::map<std::string, DialogFactory> map;
    return map;
}

std::map<std::string, QPointer<QWidget>>& sharedInstances() {
    static std::map<std::string, QPointer<QWidget>> map;
    return map;
}

std::function<bool()>& settingsOpenQuery() {
    static std::function<bool()> query;
    return query;
}

constexpr char kTagProperty[] = "Tag";

// Twips to pixels, dropping the fraction as the rest of the program does.
int toPixels(float t) {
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
    frameDialog(dialog);
    return dialog;
}

void setChecked(QAbstractButton* button, bool checked) {
    if (button->isChecked() == checked) return;
    if (checked) {
        button->setChecked(true);
        return;
    }
    // An exclusive option stays selected unless its exclusivity is lifted.
    QButtonGroup* group = button->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (groupExclusive) group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (groupExclusive) group->setExclusive(true);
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
    return it != factories().end() && it->second;
}

namespace {

std::map<std::string, ModeQuery>& modeQueries() {
    static std::map<std::string, ModeQuery> queries;
    return queries;
}

}  // namespace

void setModeQuery(const std::string& dialogClass, ModeQuery query) {
    if (query)
        modeQueries()[dialogClass] = std::move(query);
    else
        modeQueries().erase(dialogClass);
}

std::string presetModeWord(const OpenCommand& command) {
    std::string word;
    for (Phase phase : {Phase::Load, Phase::AfterPlace, Phase::AfterShow}) {
        for (const Preset& p : command.presets) {
            if (p.phase == phase && p.op == PresetOp::Tag) word = p.text;
        }
    }
    return word;
}

bool isCommandAvailable(const OpenCommand& command) {
    if (!isDialogRegistered(command.dialogClass)) return false;
    auto it = modeQueries().find(command.dialogClass);
    if (it == modeQueries().end() || !it->second) return true;
    return it->second(presetModeWord(command));
}

QWidget* newDialog(const std::string& dialogClass) {
    return create(dialogClass);
}

QWidget* sharedDialog(const std::string& dialogClass) {
    if (QWidget* existing = existingSharedDialog(dialogClass)) return existing;
    QWidget* dialog = create(dialogClass);
    if (dialog) sharedInstances()[dialogClass] = dialog;
    return dialog;
}

void setSharedDialog(const std::string& dialogClass, QWidget* dialog) {
    sharedInstances()[dialogClass] = dialog;
}

void forgetSharedDialog(const QWidget* dialog) {
    for (auto it = sharedInstances().begin(); it != sharedInstances().end();) {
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
    if (dialog->isWindow() && dialog->testAttribute(Qt::WA_DeleteOnClose)) return dialog;
    return adoptChild(dialog, ChildFrame::Fixed);
}

void setTag(QWidget* dialog, const QString& word) {
    dialog->setProperty(kTagProperty, word);
}

QString tag(const QWidget* dialog) {
    return dialog->property(kTagProperty).toString();
}

void setSettingsOpenQuery(std::function<bool()> query) {
    settingsOpenQuery() = std::move(query);
}

bool settingsOpen() {
    if (settingsOpenQuery()) return settingsOpenQuery()();
    return frmSysSettings::settingsOpen() || existingSharedDialog("frmSysSettings") != nullptr;
}

// ---- Presets ----------------------------------------------------------------

namespace preset {

namespace {
Preset make(PresetOp op, std::string control = {}, std::string text = {}, int value = 0) {
    Preset p;
    p.op = op;
    p.control = std::move(control);
    p.text = std::move(text);
    p.value = value;
    return p;
}
}  // namespace

Preset tag(const std::string& word) {
    return make(PresetOp::Tag, {}, word);
}
Preset caption(const std::string& text) {
    return make(PresetOp::Caption, {}, text);
}
Preset text(const std::string& control, const std::string& text) {
    return make(PresetOp::Text, control, text);
}
Preset show(const std::string& control) {
    return make(PresetOp::Visible, control, {}, 1);
}
Preset hide(const std::string& control) {
    return make(PresetOp::Visible, control, {}, 0);
}
Preset enable(const std::string& control) {
    return make(PresetOp::Enabled, control, {}, 1);
}
Preset select(const std::string& option) {
    return make(PresetOp::Select, option);
}
Preset deselect(const std::string& option) {
    return make(PresetOp::Deselect, option);
}
Preset check(const std::string& box, bool ticked) {
    return make(PresetOp::Check, box, {}, ticked ? 1 : 0);
}
Preset width(int twips) {
    return make(PresetOp::Width, {}, {}, twips);
}
Preset height(int twips) {
    return make(PresetOp::Height, {}, {}, twips);
}
Preset growHeightBy(const std::string& control) {
    return make(PresetOp::GrowHeightBy, control);
}
Preset top(const std::string& control, int twips) {
    return make(PresetOp::Top, control, {}, twips);
}
Preset controlWidth(const std::string& control, int twips) {
    return make(PresetOp::ControlWidth, control, {}, twips);
}
Preset controlHeight(const std::string& control, int twips) {
    return make(PresetOp::ControlHeight, control, {}, twips);
}
Preset copyTop(const std::string& control, const std::string& from) {
    return make(PresetOp::CopyTop, control, from);
}
Preset copyHeight(const std::string& control, const std::string& from) {
    return make(PresetOp::CopyHeight, control, from);
}
Preset swapTops(const std::string& a, const std::string& b) {
    return make(PresetOp::SwapTops, a, b);
}
Preset icon() {
    return make(PresetOp::Icon);
}
Preset layout(LayoutFunction function) {
    Preset p = make(PresetOp::Layout);
    p.layout = function;
    return p;
}
Preset afterPlace(Preset p) {
    p.phase = Phase::AfterPlace;
    return p;
}
Preset afterShow(Preset p) {
    p.phase = Phase::AfterShow;
    return p;
}

}  // namespace preset

bool applyPreset(QWidget* dialog, const Preset& p) {
    const QString text = QString::fromStdString(p.text);
    switch (p.op) {
        case PresetOp::Tag:
            setTag(dialog, text);
            return true;
        case PresetOp::Caption:
            dialog->setWindowTitle(text);
            if (QWidget* frame = frameOf(dialog); frame != dialog) frame->setWindowTitle(text);
            return true;
        case PresetOp::Width:
            setDialogSize(dialog, p.value, dialogHeight(dialog));
            return true;
        case PresetOp::Height:
            setDialogSize(dialog, dialogWidth(dialog), p.value);
            return true;
        case PresetOp::Icon:
            if (QMainWindow* main = mainWindow()) dialog->setWindowIcon(main->windowIcon());
            return true;
        case PresetOp::Layout:
            if (p.layout) p.layout(dialog);
            return p.layout != nullptr;
        default:
            break;
    }

    QWidget* c = findControl(dialog, p.control);
    if (!c) return false;
    switch (p.op) {
        case PresetOp::Text:
            if (auto* g = qobject_cast<QGroupBox*>(c)) {
                g->setTitle(text);
            } else if (auto* l = qobject_cast<QLabel*>(c)) {
                l->setText(text);
            } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                b->setText(text);
            } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
                e->setText(text);
            } else {
                return false;
            }
            return true;
        case PresetOp::Visible:
            c->setVisible(p.value != 0);
            return true;
        case PresetOp::Enabled:
            c->setEnabled(p.value != 0);
            return true;
        case PresetOp::Select: {
            auto* b = qobject_cast<QAbstractButton*>(c);
            if (!b) return false;
            // A click selects the option and runs its click behaviour; a
            // disabled option cannot be clicked and is only set.
            if (b->isEnabled() && (b->autoExclusive() || b->group() || !b->isChecked())) {
                b->click();
            }
            setChecked(b, true);
            return true;
        }
        case PresetOp::Deselect: {
            auto* b = qobject_cast<QAbstractButton*>(c);
            if (!b) return false;
            setChecked(b, false);
            return true;
        }
        case PresetOp::Check: {
            auto* b = qobject_cast<QAbstractButton*>(c);
            if (!b) return false;
            setChecked(b, p.value != 0);
            return true;
        }
        case PresetOp::GrowHeightBy:
            setDialogSize(dialog, dialogWidth(dialog), dialogHeight(dialog) + heightOf(c));
            return true;
        case PresetOp::Top:
            setTopOf(c, p.value);
            return true;
        case PresetOp::ControlWidth:
            setWidthOf(c, p.value);
            return true;
        case PresetOp::ControlHeight:
            setHeightOf(c, p.value);
            return true;
        case PresetOp::CopyTop:
        case PresetOp::CopyHeight:
        case PresetOp::SwapTops: {
            QWidget* other = findControl(dialog, p.text);
            if (!other) return false;
            if (p.op == PresetOp::CopyTop) {
                setTopOf(c, topOf(other));
            } else if (p.op == PresetOp::CopyHeight) {
                setHeightOf(c, heightOf(other));
            } else {
                const int a = topOf(c);
                setTopOf(c, topOf(other));
                setTopOf(other, a);
            }
            return true;
        }
        default:
            return false;
    }
}

// ---- Placement and the opening sequence --------------------------------------

void placeDialog(QWidget* dialog, Placement placement, int topTwips) {
    if (placement == Placement::None) return;
    QWidget* frame = frameOf(dialog);
    QMainWindow* main = mainWindow();
    if (frame == dialog || !main) return;  // a top-level window: the window system places it

    // Single precision, from the widths at this moment.
    const float mainWidth = static_cast<float>(toTwips(main->width()));
    const float width = static_cast<float>(toTwips(frame->width()));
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
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else {
        frame->activateWindow();
    }
}

namespace {

void applyPhase(QWidget* dialog, const OpenCommand& command, Phase phase) {
    for (const Preset& p : command.presets) {
        if (p.phase != phase) continue;
        if (!applyPreset(dialog, p)) {
            qWarning("%s: a preset names no control \"%s\"", command.dialogClass.c_str(),
                     p.control.c_str());
        }
    }
}

}  // namespace

QWidget* openTool(const OpenCommand& command) {
    if (command.dialogClass.empty() || !isDialogRegistered(command.dialogClass)) return nullptr;
    QWidget* dialog = command.instance == Instance::Shared ? sharedDialog(command.dialogClass)
                                                           : newDialog(command.dialogClass);
    if (!dialog) return nullptr;
    QWidget* frame = frameOf(dialog);

    if (command.settingsGuard && settingsOpen()) {
        // The shared instance is forgotten at once, so that a command in the
        // same event makes a new one rather than reusing the closing one.
        if (command.instance == Instance::Shared) sharedInstances().erase(command.dialogClass);
        frame->close();
        return nullptr;
    }

    applyPhase(dialog, command, Phase::Load);

    if (command.placement != Placement::None && (frame->isMinimized() || frame->isMaximized())) {
        // It cannot be moved: it is only restored.
        frame->showNormal();
        return dialog;
    }
    placeDialog(dialog, command.placement, command.top);
    applyPhase(dialog, command, Phase::AfterPlace);
    showDialog(dialog);
    applyPhase(dialog, command, Phase::AfterShow);
    return dialog;
}

// ---- Form geometry in twips ---------------------------------------------------

QWidget* findControl(QWidget* dialog, const std::string& name) {
    if (name.empty()) return nullptr;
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
    if (control->minimumSize() == control->maximumSize()) {
        control->setFixedSize(size);
    } else {
        control->resize(size);
    }
}

void setWidthOf(QWidget* control, int twips) {
    const QSize size(toPixels(twips), control->height());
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
