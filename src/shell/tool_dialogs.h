#pragma once
// The tool dialogs that exist, registered by class name for the menus and
// the toolbar. Start-up calls registerToolDialogs() before it builds them.

namespace kuv::gui {

void registerToolDialogs();

}  // namespace kuv::gui
