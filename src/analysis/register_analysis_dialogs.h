#pragma once
// The analysis tools' dialogs, by the form names the menus open them by.
// Each factory returns a hidden dialog, already framed as a child window;
// the opener places and shows it (and keeps the shared instances).

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using AnalysisDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

void registerAnalysisDialogs(const AnalysisDialogRegistrar& registerDialog);

}  // namespace kuv::gui
