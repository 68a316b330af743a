#pragma once
// The statistics tools' dialogs, by the form names the menus open them by:
// frmExtract (Descriptive Statistics, one shared instance), frmRandom
// (Generate Random Field) and frmStretch (Contrast Stretch), both a new
// instance per use. Each factory returns a hidden dialog, already framed as
// a child window; the opener places and shows it.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using AnalysisDialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

// Calls `registerDialog` once for each dialog class of the area.
void registerAnalysisDialogs(const AnalysisDialogRegistrar& registerDialog);

}  // namespace kuv::gui
