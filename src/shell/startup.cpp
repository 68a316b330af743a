#include "shell/startup.h"

#include <exception>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWindow>

#include "dialogs/app_context.h"
#include "dialogs/frmChart.h"
#include "dialogs/frmValue.h"
#include "dialogs/printers.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "display/palette.h"
#include "host/host.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "settings/shared_flags.h"
#include "settings/working_directory.h"
#include "shell/frmKUV.h"
#include "shell/frmSplash.h"
#include "shell/frmSysSettings.h"
#include "shell/gui_host.h"

namespace kuv::gui {

namespace {

// Runs one start-up step; a step that throws is passed over.
template <typename Step>
void passOver(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

void waitElapsed(std::chrono::milliseconds wait) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= wait) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            wait - elapsed, std::chrono::milliseconds(20)));
    }
}

void wireDisplayHooks() {
    DisplayHooks& hooks = displayHooks();
    hooks.settings = [] {
        DisplaySettings d;
        // The Display Image dialog reads its default palette from the file.
        d.imagePalettePath = settingsImagePalette(kuv::host().programFolder());
        const Settings& s = settings();
        if (s.autoScalePercent > 0.0f) d.autoScalePercent = s.autoScalePercent;
        d.displayResolution = s.displayResolution;
        d.recentreImages = s.recentreImages;
        return d;
    };
    hooks.settingsOpen = [] { return frmSysSettings::settingsOpen(); };
    hooks.openSettingsDialog = [] { frmSysSettings::openAt(100, 100); };
}

void startUp(frmKUV& window, Host& host, const StartUpOptions& options) {
    const std::filesystem::path& folder = options.programFolder;
    host.setProgramFolder(folder);
    setHost(&host);
    wireDisplayHooks();
    installReportWindow();
    installChartWindow();
    if (auto* gui = dynamic_cast<GuiHost*>(&host))
        gui->attach(window.lblModule(), window.picProgress(), window.shpProgress());
    passOver([&] {
        // The program's icon, which every child window without one of its own shows too.
        const QIcon icon(QString::fromStdString((folder / "kuv_icon.png").string()));
        QGuiApplication::setWindowIcon(icon);
        window.setWindowIcon(icon);
    });

    // 1. The splash, painted once, then a wait without events.
    passOver([&] {
        auto splash = std::make_unique<frmSplash>(folder);
        splash->show();
        // A window system may map the window some time after show(); the
        // picture is painted once it can be seen (waiting a second at most).
        QElapsedTimer mapping;
        mapping.start();
        while (splash->windowHandle() && !splash->windowHandle()->isExposed() &&
               mapping.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        splash->repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        waitElapsed(options.splashWait);
        splash->close();
    });

    // 2. The working directory, silently; but a program folder that cannot
    // be written is said at once, for nothing the user sets could be kept.
    std::filesystem::path workingDirectory = fallbackWorkingDirectory(folder);
    passOver([&] {
        const WorkingDirectoryReading reading = readWorkingDirectory(folder);
        workingDirectory = reading.folder;
        if (!reading.fileWritten || !folderIsWritable(folder, "tmpFile"))
            host.message(MessageIcon::Exclamation, kTitleError,
                         programFolderNotWritableText(folder));
    });

    // 3. Width: the screen's width plus 100 twips.
    passOver([&] {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window.resize(screen->geometry().width() + twips(100), window.height());
    });

    // 4. and 5. The toolbar strip and the status bar items.
    passOver([&] { window.layOutToolbarStrip(); });
    passOver([&] { window.placeStatusItems(); });

    // 6. The working directory is the program's from now on.
    host.setWorkingDirectory(workingDirectory);

    // 7. The settings; the workspace takes the colour of line 2.
    passOver([&] {
        const SettingsReadResult r = readSettingsFile(folder, installedPrinterNames(), settings());
        window.setWorkspaceColour(r.workspaceColour);
    });

    // 8. Flags.
    ImageWindows::setAttributesLoaded(false);
    shellFlags().profileMode = false;

    window.showMaximized();
}

}  // namespace kuv::gui
