#pragma once
// Showing dialogs as child windows of the main window: fixed-size MDI
// sub-windows without minimise and maximise buttons, placed in twips
// within the main window's client area. Without a main window (tests) a
// dialog is its own top-level window.

class QWidget;

namespace kuv::gui {

// Puts `dialog` into the MDI area once, as a fixed-size child; returns the
// window that frames it (its sub-window, or the dialog itself).
QWidget* ensureChildWindow(QWidget* dialog);
// The framing window of a dialog made a child by ensureChildWindow.
QWidget* childFrame(QWidget* dialog);

// Left that centres the dialog horizontally on the main window, in twips:
// main window width / 2 - dialog width / 2.
int centredLeftTwips(QWidget* dialog);
// Moves the dialog's frame to (left, top) in twips.
void placeChild(QWidget* dialog, int leftTwips, int topTwips);
// Shows the frame, brings it to the front and gives it the focus.
void showChild(QWidget* dialog);
// Closes the frame; a child window is deleted once control returns to the event loop.
void closeChild(QWidget* dialog);

}  // namespace kuv::gui
