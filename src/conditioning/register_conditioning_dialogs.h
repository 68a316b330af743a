#pragma once
// The conditioning tools' dialogs, by the form names the menus open them by:
// frmRemoveDeps (Fill All Depressions, one shared instance), frmEnforceFlats
// (Enforce Flat Area Drainage) and frmBurnStreams (Burn in Streams), both a
// new instance per use. Each factory returns a hidden dialog, already framed
// as a child window; the opener places and shows it.

#include <functional>
#include <string>

class QWidget;

namespace kuv::gui {

using DialogRegistrar =
    std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;

// Calls `registerDialog` once for each of the three dialog classes.
void registerConditioningDialogs(const DialogRegistrar& registerDialog);

}  // namespace kuv::gui
