/*
 * Turns an OpenCommand into an open dialog. The functions in namespace preset only build data
 * records; no widget is touched until openTool obtains the dialog and walks the command's list
 * once per phase, passing each matching record to applyPreset. That function deals first with
 * operations on the dialog as a whole and then looks up the named control for the others.
 * presetModeWord reads the same list without opening anything, so the toolbar can ask beforehand
 * whether a command is available.
 */
#include "shell/tool_opener.h"

#include <cmath>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>

#include "dialogs/app_context.h"

namespace kuv::gui {

namespace {

// Twips to pixels, dropping the fraction as the rest of the program does.
int toPixels(float t) {
    return static_cast<int>(std::trunc(t / kTwipsPerPixel));
}

// Goes through QAbstractButton::setChecked, which emits toggled but not clicked, so click handlers
// do not run. Nothing is emitted when the state already matches.
void setChecked(QAbstractButton* button, bool checked) {
    if (button->isChecked() == checked) return;
    if (checked) {
        button->setChecked(true);
        return;
    }
    // An exclusive option stays selected unless its exclusivity is lifted.
    QButtonGroup* group = button->group();
    // Qt refuses to uncheck the checked button of an exclusive group or among auto-exclusive
    // siblings. Both settings are noted here so that they can be put back exactly: a group that
    // was not exclusive must not become so.
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (groupExclusive) group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (groupExclusive) group->setExclusive(true);
}

}  // namespace

// ---- Presets ----------------------------------------------------------------

namespace preset {

namespace {
// Leaves phase at Load and layout at null, which layout, afterPlace and afterShow change on the
// finished record. The op decides which fields count; the operations on two controls carry the
// second control's name in text.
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
// Adds to the height the dialog has when the preset is applied, so its place in the list matters:
// height(6000) and then a control 900 high gives 6900, while the reverse order ends at 6000.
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
// Works on its own copy and returns it, so it wraps another call, as in afterPlace(height(6000)).
// When wrappers are nested, the outermost decides the phase.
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
    // Operations on the dialog itself return from this first switch, so their empty control name
    // is never looked up.
    switch (p.op) {
        case PresetOp::Tag:
            setTag(dialog, text);
            return true;
        case PresetOp::Caption:
            dialog->setWindowTitle(text);
            // The frame can be a separate widget around the dialog or the dialog itself; a
            // separate one needs the caption as well.
            if (QWidget* frame = frameOf(dialog); frame != dialog) frame->setWindowTitle(text);
            return true;
        case PresetOp::Width:
            // setDialogSize takes both measures, so the one that is not preset is read from the
            // dialog and passed back unchanged.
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
            // The first matching type decides which setter is used. A control of another type
            // makes the preset fail, even though the name was found.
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
                // Clicking an exclusive option leaves it checked, so it is clicked even when
                // already selected and its handler runs again. A checkable button without a group
                // or auto-exclusivity would be switched off by such a click, hence the test for
                // being unchecked.
                b->click();
            }
            // Selects a disabled option, which was not clicked, and selects the option again if
            // the click's handler changed it.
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
            // For these three operations text holds the name of the second control, and both must
            // exist before either is changed.
            QWidget* other = findControl(dialog, p.text);
            if (!other) return false;
            if (p.op == PresetOp::CopyTop) {
                setTopOf(c, topOf(other));
            } else if (p.op == PresetOp::CopyHeight) {
                setHeightOf(c, heightOf(other));
            } else {
                // The first Top is saved before it is overwritten: with Tops 300 and 900, a keeps
                // 300, c moves to 900 and other then gets 300.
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
// ---- Mode words --------------------------------------------------------------

std::string presetModeWord(const OpenCommand& command) {
    std::string word;
    // The phases form the outer loop, so a later phase wins over list order. With
    // afterShow(tag("a")) listed before tag("b"), the Load pass finds "b", the AfterShow pass
    // replaces it with "a", and "a" is what the dialog ends up with.
    for (Phase phase : {Phase::Load, Phase::AfterPlace, Phase::AfterShow}) {
        for (const Preset& p : command.presets) {
            if (p.phase == phase && p.op == PresetOp::Tag) word = p.text;
        }
    }
    return word;
}

bool isCommandAvailable(const OpenCommand& command) {
    return isModeAvailable(command.dialogClass, presetModeWord(command));
}

// ---- The opening sequence ------------------------------------------------------

namespace {

// Keeps the list order within the phase. A preset that fails is logged and the remaining ones are
// still applied.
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
    // The dialog is obtained before the guard is tested, so a refused command already has an
    // instance and must close its frame again.
    QWidget* dialog = obtainDialog(command.dialogClass, command.instance);
    if (!dialog) return nullptr;
    QWidget* frame = frameOf(dialog);

    if (command.settingsGuard && settingsOpen()) {
        // The shared instance is forgotten at once, so that a command in the
        // same event makes a new one rather than reusing the closing one.
        if (command.instance == Instance::Shared) forgetSharedDialog(dialog);
        frame->close();
        return nullptr;
    }

    // Runs before the window state is looked at, so a minimised or maximised dialog also receives
    // the Load presets, though not those of the two later phases.
    applyPhase(dialog, command, Phase::Load);

    if (command.placement != Placement::None && (frame->isMinimized() || frame->isMaximized())) {
        // It cannot be moved: it is only restored.
        frame->showNormal();
        return dialog;
    }
    placeDialog(dialog, command.placement, command.top);
    // The position is already worked out here, so a size changed in this phase does not affect it,
    // and the change is made before showDialog is called.
    applyPhase(dialog, command, Phase::AfterPlace);
    showDialog(dialog);
    applyPhase(dialog, command, Phase::AfterShow);
    return dialog;
}
}  // namespace kuv::gui
