#pragma once
// The dialog registry: every window and dialog of the interface is known by
// its form name ("frmDepit"). The area that builds a dialog registers a
// factory for it; a menu command whose class has no factory is shown
// disabled. Here too: the one shared instance of a class, the frame a dialog
// lives in, its mode word (Tag), the query whether System Settings is
// loaded, placing and showing a dialog, and form geometry in twips.
//
// Conventions for dialog authors:
// - A tool dialog derives from ToolDialog (dialogs/tool_dialog.h), which holds
//   its frame, file boxes, unit options, run guard and keep-open handling.
// - Controls carry their form names as object names (Frame1, optGtoT, cmdOK),
//   so that the menus' presets find them.
// - A dialog reacts to its option buttons and check boxes on their toggled
//   signal (or clicked, for options): selecting an option or setting a check
//   box from a preset then runs the same behaviour a user's click runs.
// - The mode word is the dialog's Tag (tag() below), read when OK is pressed.
// - Positions are in twips at 15 per pixel; a dialog's Width and Height are
//   its outer size (the MDI frame), control positions are in its client area.

#include <functional>
#include <string>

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

// True while the System Settings dialog is loaded: the dialog says so itself
// (setSettingsDialogLoaded), or it is a shared instance in this registry. A
// test may install its own query.
void setSettingsOpenQuery(std::function<bool()> query);
void setSettingsDialogLoaded(bool loaded);
bool settingsDialogLoaded();
bool settingsOpen();

// A class that serves several commands through its mode word (the Tag a
// command presets) tells which words it has built; a command presetting a
// word the class has not built is shown disabled.
using ModeQuery = std::function<bool(const std::string& modeWord)>;
void setModeQuery(const std::string& dialogClass, ModeQuery query);
// Whether the class is registered and, for a class with a mode query, has
// built the mode word.
bool isModeAvailable(const std::string& dialogClass, const std::string& modeWord);

// ---- Placing and showing ------------------------------------------------------

enum class Instance { New, Shared };

enum class Placement {
    Standard,      // Left = main window width / 2 - dialog Width / 2; Top = `top`
    ClientCentre,  // Left as Standard; Top = client-area height / 2 - dialog Height / 2
    BesidePanel,   // Left = panel Left + panel Width + 100; Top = panel Top
    None,          // not placed
};

// The new or the shared instance of a class (nullptr when not registered).
QWidget* obtainDialog(const std::string& dialogClass, Instance instance);
// Places a dialog as a menu command would.
void placeDialog(QWidget* dialog, Placement placement, int topTwips = 1000);
// Shows a dialog's frame in front and makes it the active child window.
void showDialog(QWidget* dialog);
// Obtains, places and shows a dialog as a command without presets does; a
// minimised or maximised dialog is only restored. nullptr when the class is
// not registered.
QWidget* openDialog(const std::string& dialogClass, Instance instance,
                    Placement placement = Placement::Standard, int topTwips = 1000);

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
