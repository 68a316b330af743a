#pragma once
// The key rule of the attributes panel's minimum and maximum boxes, which
// other number boxes (the TIN grid resolution) judge their keys by too.

#include <Qt>

namespace kuv::gui {

// What a minimum or maximum box does with a key.
enum class KeyVerdict {
    Accept,   // a key of the numeric list: typed as usual
    Pass,     // types nothing (modifiers, Tab, Home, End, page and function keys)
    Invalid,  // "Invalid value", and the box is emptied
};
KeyVerdict minMaxKeyVerdict(int key, Qt::KeyboardModifiers modifiers);

}  // namespace kuv::gui
