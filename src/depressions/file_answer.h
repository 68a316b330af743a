#pragma once
// The file dialog's answer for one box of a depression tool's dialog.

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <string>

#include "dialogs/child_windows.h"

namespace kuv::gui {

// Puts the answer into `box`, if the box still exists.
inline std::function<void(const std::string&)> into(QLineEdit* box) {
    QPointer<QLineEdit> target(box);
    return [target](const std::string& name) {
        if (target) target->setText(fromBytes(name));
    };
}

}  // namespace kuv::gui
