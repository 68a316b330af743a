#pragma once
// Child windows of the main window: adding a window to the MDI area (or
// keeping it top-level when there is none, as in tests), placing it by the
// main window's size, showing, activating and closing it.

#include <string>

#include <QString>

class QWidget;

namespace kuv::gui {

enum class ChildFrame { Fixed, Sizeable, SizeableNoMaximise };

// Makes `content` a child window (created hidden); a fixed frame keeps the
// size `content` has now. Returns the window that
// frames it: its MDI sub-window, or `content` itself when top-level. Either
// way the window is destroyed after it closes.
QWidget* adoptChild(QWidget* content, ChildFrame frame);

// The window that frames `content` (its sub-window, or itself).
QWidget* frameOf(QWidget* content);

// Gives `content` the size w × h (pixels) and fits its frame around it.
void setContentSize(QWidget* content, int w, int h);

// Left = main window width / 2 − window width / 2, Top = topTwips. Without a
// main window nothing moves.
void placeStandard(QWidget* content, int topTwips = 1000);
// Left as above, Top = main window client height / 2 − window height / 2.
void placeInClientCentre(QWidget* content);

void showChild(QWidget* content);
// Hides the window; when it was the active child, the child active before
// it is active again, as after it closes.
void hideChild(QWidget* content);
// Brings the window to the front and gives it the focus.
void activateChild(QWidget* content);
// How a dialog opens: placed as placeStandard does with its top at 1000
// twips, shown and activated.
void openAtStandardPlace(QWidget* content);
// Closes the window; its close handling runs, and it is destroyed later.
void closeChild(QWidget* content);

// 8-bit text as the program's files hold it.
QString fromBytes(const std::string& text);
std::string toBytes(const QString& text);

}  // namespace kuv::gui
