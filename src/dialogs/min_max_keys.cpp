/*
 * Judges a key press by key code and modifiers alone, without looking at the text it types or at
 * the box's content. The shortcut test comes first, so Control+C passes although C by itself is
 * invalid. A switch then settles the named keys, and two ranges after it settle the digits and
 * function keys; what is left is invalid.
 */
#include "dialogs/min_max_keys.h"

namespace kuv::gui {

bool isShortcut(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
}

KeyVerdict minMaxKeyVerdict(int key, Qt::KeyboardModifiers modifiers) {
    if (isShortcut(modifiers)) return KeyVerdict::Pass;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Minus:
        case Qt::Key_Period:
            return KeyVerdict::Accept;
        // The keypad's decimal key gives a comma under some layouts.
        case Qt::Key_Comma:
            // A comma counts as the decimal key only when it carries the keypad modifier; the main
            // keyboard's comma is invalid.
            return modifiers & Qt::KeypadModifier ? KeyVerdict::Accept : KeyVerdict::Invalid;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return KeyVerdict::Pass;
        default:
            break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return KeyVerdict::Accept;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return KeyVerdict::Pass;
    return KeyVerdict::Invalid;
}

}  // namespace kuv::gui
