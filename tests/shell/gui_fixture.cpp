#include "gui_fixture.h"

#include <cstdlib>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

namespace kuv::test {

namespace fs = std::filesystem;

fs::path shippedProgramFolder() {
    const char* folder = std::getenv("KUV_PROGRAM_FOLDER");
    if (folder && *folder) return fs::path(folder);
    return fs::path(KUV_TEST_PROGRAM_FOLDER);
}

ProgramFolderCopy::ProgramFolderCopy() {
    const fs::path shipped = shippedProgramFolder();
    fs::copy(shipped / "palettes", dir_ / "palettes", fs::copy_options::recursive);
    fs::copy_file(shipped / "splash screen.gif", dir_ / "splash screen.gif");
    fs::copy_file(shipped / "kuv_icon.png", dir_ / "kuv_icon.png");
}

void saveGrab(QWidget* widget, const std::string& name) {
    const fs::path dir = "/tmp/kuv_shell_grabs";
    std::error_code ec;
    fs::create_directories(dir, ec);
    widget->grab().save(QString::fromStdString((dir / (name + ".png")).string()));
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

}  // namespace kuv::test
