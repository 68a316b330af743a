#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include "shell/app_context.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Quorvel");
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    kuv::gui::setMainWindow(&window, area);
    window.showMaximized();
    return app.exec();
}
