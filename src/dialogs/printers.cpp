/*
 * Lists printer names as UTF-8 strings, from the replacement source if one is set, otherwise from
 * Qt. The source is shared by the whole process and asked anew at each call.
 */
#include "dialogs/printers.h"

#include <QPrinterInfo>

namespace kuv::gui {

namespace {
std::function<std::vector<std::string>()> theSource;
}

std::vector<std::string> installedPrinterNames() {
    if (theSource) return theSource();
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

void setPrinterNamesSource(std::function<std::vector<std::string>()> source) {
    theSource = std::move(source);
}

}  // namespace kuv::gui
