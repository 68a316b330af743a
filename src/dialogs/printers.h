#pragma once
// The installed printers, by device name, in the platform's order.

#include <functional>
#include <string>
#include <vector>

namespace kuv::gui {

std::vector<std::string> installedPrinterNames();

// Replaces where the names come from (tests); an empty function restores
// the platform's printer list.
void setPrinterNamesSource(std::function<std::vector<std::string>()> source);

}  // namespace kuv::gui
