#pragma once
// Printing plain text pages through Qt's printer support, for the report
// window and the help viewer: the printer and page set up from the printer
// settings, the text laid out by layoutTextPages in Times New Roman 12 pt.

#include <functional>
#include <string>

#include "dialogs/text_page_layout.h"

class QPrinter;

namespace kuv::gui {

// Where text printing takes its settings from (the shell's settings); the
// defaults of TextPrintSettings until one is set.
using TextPrintSettingsSource = std::function<TextPrintSettings()>;
void setTextPrintSettingsSource(TextPrintSettingsSource source);
TextPrintSettings currentTextPrintSettings();

struct TextPrintResult {
    bool printed = false;
    int pages = 0;
};

// Prints `text` (lines separated by CR LF). Without `target` the installed
// printer named by the settings is used (the last of that name; none keeps
// the default printer); with `target` (a PDF printer in tests) that one.
// Failures are reported through the host and never end the program.
TextPrintResult printTextPages(const std::string& text, const TextPrintSettings& settings,
                               QPrinter* target = nullptr);

}  // namespace kuv::gui
