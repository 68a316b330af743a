// The program: starts the application and its main window.
#include <QApplication>

#include "host/host.h"
#include "shell/frmKUV.h"
#include "shell/gui_host.h"
#include "shell/startup.h"

// Runs the Qt event loop while the window and its host are alive. The inner block destroys the
// window first, while the host object still exists; the global host pointer is cleared before that
// object goes.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KUV"));

    kuv::gui::GuiHost host;
    int result = 0;
    {
        kuv::gui::frmKUV window;
        kuv::gui::StartUpOptions options;
        options.programFolder = QCoreApplication::applicationDirPath().toStdString();
        kuv::gui::startUp(window, host, options);
        result = QApplication::exec();
    }
    kuv::setHost(nullptr);
    return result;
}
