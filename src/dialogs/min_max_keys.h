#pragma once
// The key rule of the attributes panel's minimum and maximum boxes, which
// other number boxes (the TIN grid resolution) judge their keys by too, and
// the shortcut rule every number box shares.

#include <Qt>

namespace kuv::gui {

// A key held with Control is a shortcut (select all, copy, paste, cut,
// undo), whatever text the platform gives it: no number box types it.
// Control with Alt is AltGr on some keyboards, which types a character:
// that key is judged as any other.
bool isShortcut(Qt::KeyboardModifiers modifiers);

// What a minimum or maximum box does with a key.
enum class KeyVerdict {
    Accept,   // a key of the numeric list: typed as usual
    Pass,     // types nothing (shortcuts, modifiers, Tab, Home, End, page and function keys)
    Invalid,  // "Invalid value", and the box is emptied
};
KeyVerdict minMaxKeyVerdict(int key, Qt::KeyboardModifiers modifiers);

}  // namespace kuv::gui
