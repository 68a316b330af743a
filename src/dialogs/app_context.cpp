/*
 * Holds the process-wide links between child windows and the main window: two window pointers and
 * two text-opening callbacks. The registering calls must come first, since until then the getters
 * return null and the open calls do nothing.
 */
#include "dialogs/app_context.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace kuv::gui {

namespace {
// QPointer clears itself when its widget is destroyed, so a late caller gets null instead of a
// dangling pointer.
QPointer<QMainWindow> theMainWindow;
QPointer<QMdiArea> theMdiArea;
ReportOpener theReportOpener;
SharedTextOpener theSharedTextOpener;
}  // namespace

void setMainWindow(QMainWindow* window, QMdiArea* area) {
    theMainWindow = window;
    theMdiArea = area;
}

QMainWindow* mainWindow() {
    return theMainWindow.data();
}
QMdiArea* mdiArea() {
    return theMdiArea.data();
}

QMdiSubWindow* addChildWindow(QWidget* child) {
    // The child is left untouched here; adoptChild() takes the null as its cue to make it
    // top-level.
    if (!theMdiArea) return nullptr;
    QMdiSubWindow* sub = theMdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    return sub;
}

void setReportOpener(ReportOpener opener) {
    theReportOpener = std::move(opener);
}

void openReport(const std::string& title, const std::string& text, ReportSize size) {
    if (theReportOpener) theReportOpener(title, text, size);
}

void setSharedTextOpener(SharedTextOpener opener) {
    theSharedTextOpener = std::move(opener);
}

void openSharedText(const std::string& text, int widthTwips, int heightTwips) {
    if (theSharedTextOpener) theSharedTextOpener(text, widthTwips, heightTwips);
}

}  // namespace kuv::gui
