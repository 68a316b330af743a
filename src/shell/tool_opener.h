#pragma once
// Opening tool dialogs from the menus and the toolbar: the presets a command
// applies (they name the controls of every dialog) and the one opening
// sequence every menu item and toolbar button follows. The registry of
// dialog classes, shared instances, placing and form geometry are in
// dialogs/dialog_registry.h, below every dialog.

#include <string>
#include <vector>

#include <QWidget>

#include "dialogs/dialog_registry.h"

namespace kuv::gui {

// ---- Presets ----------------------------------------------------------------

enum class PresetOp {
    Tag,            // text: the mode word
    Caption,        // text: the dialog's caption
    Text,           // control, text: caption of a frame, label, button or box; text of a text box
    Visible,        // control, flag
    Enabled,        // control, flag
    Select,         // control: option button selected, its click behaviour runs
    Deselect,       // control: option button cleared
    Check,          // control, flag: check box ticked or cleared
    Width,          // value: the dialog's width
    Height,         // value: the dialog's height
    GrowHeightBy,   // control: the dialog's height grows by the control's height
    Top,            // control, value
    ControlWidth,   // control, value
    ControlHeight,  // control, value
    CopyTop,        // control, other: the control takes the other's Top
    CopyHeight,     // control, other: the control takes the other's Height
    SwapTops,       // control, other
    Icon,           // the dialog takes the main window's icon
    Layout,         // a computed layout
};

// When a preset is applied: with the others before placing (the usual time),
// after placing, or after showing.
enum class Phase { Load, AfterPlace, AfterShow };

using LayoutFunction = void (*)(QWidget* dialog);

struct Preset {
    PresetOp op = PresetOp::Tag;
    std::string control;
    std::string text;  // a text, or the other control of CopyTop, CopyHeight and SwapTops
    int value = 0;     // twips, or a flag
    Phase phase = Phase::Load;
    LayoutFunction layout = nullptr;
};

namespace preset {
Preset tag(const std::string& word);
Preset caption(const std::string& text);
Preset text(const std::string& control, const std::string& text);
Preset show(const std::string& control);
Preset hide(const std::string& control);
Preset enable(const std::string& control);
Preset select(const std::string& option);
Preset deselect(const std::string& option);
Preset check(const std::string& box, bool ticked);
Preset width(int twips);
Preset height(int twips);
Preset growHeightBy(const std::string& control);
Preset top(const std::string& control, int twips);
Preset controlWidth(const std::string& control, int twips);
Preset controlHeight(const std::string& control, int twips);
Preset copyTop(const std::string& control, const std::string& from);
Preset copyHeight(const std::string& control, const std::string& from);
Preset swapTops(const std::string& a, const std::string& b);
Preset icon();
Preset layout(LayoutFunction function);
Preset afterPlace(Preset p);
Preset afterShow(Preset p);
}  // namespace preset

// Applies one preset now. False when it names a control the dialog lacks.
bool applyPreset(QWidget* dialog, const Preset& p);

// ---- Placement and the opening sequence --------------------------------------

struct OpenCommand {
    std::string dialogClass;  // empty: the command opens nothing
    Instance instance = Instance::New;
    std::vector<Preset> presets;
    Placement placement = Placement::Standard;
    int top = 1000;              // twips, for Standard
    bool settingsGuard = false;  // refused while the System Settings dialog is open
};

// The opening sequence:
// 1-2. obtain the new or shared instance (loading it);
//      a guarded command closes the dialog instead while settingsOpen();
// 3.   apply the Load presets in order;
// 4.   place it; a minimised or maximised dialog is restored instead and the
//      sequence ends there;
// 5.   apply the AfterPlace presets, show it (in front, active), apply the
//      AfterShow presets.
// Returns the dialog, or nullptr when the class is not registered or the
// guard refused.
QWidget* openTool(const OpenCommand& command);

// The mode word a command presets (its last Tag preset in the order the
// phases apply); empty when it sets none.
std::string presetModeWord(const OpenCommand& command);
// Whether a command can open its dialog: its class is registered and, for a
// class with a mode query, the word it presets is built.
bool isCommandAvailable(const OpenCommand& command);

}  // namespace kuv::gui
