#pragma once
// Opening tool dialogs: the registry of dialog classes and the one opening
// sequence that every menu item and toolbar button follows.
//
// A dialog class is known by its form name ("frmDepit"). The area that builds
// a dialog registers a factory for it (see tool_dialogs.cpp); a command whose
// class has no factory is shown disabled. A command obtains a new instance or
// the class's one shared instance, applies its presets, places the dialog and
// shows it.
//
// Conventions for dialog authors:
// - A tool dialog derives from ToolDialog (dialogs/ToolDialog.h), which holds
//   its frame, file boxes, unit options, run guard and keep-open handling.
// - Controls carry their form names as object names (Frame1, optGtoT, cmdOK),
//   so that presets find them.
// - A dialog reacts to its option buttons and check boxes on their toggled
//   signal (or clicked, for options): selecting an option or setting a check
//   box from a preset then runs the same behaviour a user's click runs.
// - The mode word is the dialog's Tag (tag() below), read when OK is pressed.
// - Positions are in twips at 15 per pixel; a dialog's Width and Height are
//   its outer size (the MDI frame), control positions are in its client area.

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "dialogs/child_windows.h"  // frameOf

namespace kuv::gui {

// ---- Registry -------------------------------------------------------------

// Makes a dialog object, created hidden (its constructor is its loading
// behaviour). It may frame itself in the MDI area; otherwise the registry
// frames it.
using DialogFactory = std::function<QWidget*()>;

void registerDialog(const std::string& dialogClass, DialogFactory factory);
void unregisterDialog(const std::string& dialogClass);
bool isDialogRegistered(const std::string& dialogClass);

// A fresh instance (nullptr when the class is not registered).
QWidget* newDialog(const std::string& dialogClass);
// The class's shared instance, created when there is none (nullptr when not
// registered). Closing it destroys it; the next call creates it afresh.
QWidget* sharedDialog(const std::string& dialogClass);
// The shared instance of a class that makes itself (its own command opens
// it): the loaded one if it is a D, else a new one that `make` creates.
template <class D, class Make>
D* sharedDialog(const std::string& dialogClass, Make make);
// Records `dialog` as its class's shared instance.
void setSharedDialog(const std::string& dialogClass, QWidget* dialog);
// The shared instance if one is loaded, else nullptr; never creates.
QWidget* existingSharedDialog(const std::string& dialogClass);
// `dialog` is no longer the shared instance of its class (it is closing); the
// next sharedDialog() creates a new one.
void forgetSharedDialog(const QWidget* dialog);

// Puts a dialog into the MDI area as a hidden fixed-size sub-window that
// holds it, unless it is framed already; returns the frame. Without an MDI
// area the dialog stays a top-level window and is its own frame.
QWidget* frameDialog(QWidget* dialog);

// The mode word of a dialog instance (its Tag), empty unless a command sets it.
void setTag(QWidget* dialog, const QString& word);
QString tag(const QWidget* dialog);

// True while the System Settings dialog is loaded (its own flag, or a
// shared instance in this registry). A test may install its own query.
void setSettingsOpenQuery(std::function<bool()> query);
bool settingsOpen();

// ---- Presets ----------------------------------------------------------------

enum class Instance { New, Shared };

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

enum class Placement {
    Standard,      // Left = main window width / 2 - dialog Width / 2; Top = `top`
    ClientCentre,  // Left as Standard; Top = client-area height / 2 - dialog Height / 2
    BesidePanel,   // Left = panel Left + panel Width + 100; Top = panel Top
    None,          // not placed
};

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

// A class that serves several commands through its mode word (the Tag a
// command presets) tells which words it has built; a command presetting a
// word the class has not built is shown disabled.
using ModeQuery = std::function<bool(const std::string& modeWord)>;
void setModeQuery(const std::string& dialogClass, ModeQuery query);
// The mode word a command presets (its last Tag preset in the order the
// phases apply); empty when it sets none.
std::string presetModeWord(const OpenCommand& command);
// Whether a command can open its dialog: its class is registered and, for a
// class with a mode query, the word it presets is built.
bool isCommandAvailable(const OpenCommand& command);

// Places a dialog as a command would (used by openTool).
void placeDialog(QWidget* dialog, Placement placement, int topTwips = 1000);
// Shows a dialog's frame in front and makes it the active child window.
void showDialog(QWidget* dialog);

// ---- Form geometry in twips ---------------------------------------------------

// The named control of a dialog (its descendant with that object name).
QWidget* findControl(QWidget* dialog, const std::string& name);
int topOf(const QWidget* control);
int heightOf(const QWidget* control);
void setTopOf(QWidget* control, int twips);
void setHeightOf(QWidget* control, int twips);
void setWidthOf(QWidget* control, int twips);
// The dialog's outer size (its frame).
int dialogWidth(QWidget* dialog);
int dialogHeight(QWidget* dialog);
void setDialogSize(QWidget* dialog, int widthTwips, int heightTwips);

template <class D, class Make>
D* sharedDialog(const std::string& dialogClass, Make make) {
    if (D* existing = qobject_cast<D*>(existingSharedDialog(dialogClass))) return existing;
    D* dialog = make();
    if (dialog) setSharedDialog(dialogClass, dialog);
    return dialog;
}

}  // namespace kuv::gui
