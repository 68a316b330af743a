#pragma once
// What child windows need of the main window: the MDI area they live in and
// the window they centre on. frmKUV registers itself at start-up.

#include <functional>
#include <string>

#include "host/host.h"

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kuv::gui {

void setMainWindow(QMainWindow* window, QMdiArea* area);
QMainWindow* mainWindow();
QMdiArea* mdiArea();

// Adds `child` to the MDI area as a sub-window (a top-level window when no
// main window is registered, as in tests) and returns its sub-window.
QMdiSubWindow* addChildWindow(QWidget* child);

// Conversion of twips, the unit of the program's layouts, to pixels.
constexpr int kTwipsPerPixel = 15;
constexpr int twips(int t) {
    return t / kTwipsPerPixel;
}

// Opens a report window with the text, `size` big; the report window
// registers itself.
using ReportOpener =
    std::function<void(const std::string& title, const std::string& text, ReportSize size)>;
void setReportOpener(ReportOpener opener);
void openReport(const std::string& title, const std::string& text, ReportSize size = {});

// Puts a text into the one shared text window, sized and centred; the report
// window registers itself.
using SharedTextOpener =
    std::function<void(const std::string& text, int widthTwips, int heightTwips)>;
void setSharedTextOpener(SharedTextOpener opener);
void openSharedText(const std::string& text, int widthTwips, int heightTwips);

}  // namespace kuv::gui
