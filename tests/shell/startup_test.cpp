/*
 * Runs the real start-up against a copied or temporary program folder and checks what it leaves
 * behind: the window, the settings, the working directory, the files it writes and the hooks the
 * image windows use. The fixture first puts the global settings and the printer list into a known
 * state; each test then prepares its files, makes the window, then the host, and calls startUp. A
 * recording host keeps the messages, and one variant also notes the state of the program at the
 * moment of each message, which is how the order of the steps is proved. The splash form is tested
 * by itself at the end.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>

#include "dialogs/printers.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "gui_fixture.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "settings/shared_flags.h"
#include "settings/working_directory.h"
#include "shell/frmKUV.h"
#include "shell/frmSplash.h"
#include "shell/frmSysSettings.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;
using test::ProgramFolderCopy;
using test::writeTextFile;

// Goes through the application's top-level widgets, so it needs no pointer to the splash; one that
// exists but is hidden counts as not visible.
bool splashVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmSplash*>(w) && w->isVisible()) return true;
    return false;
}

// Records, with each message, what start-up had done when it was shown.
class StartUpHost : public RecordingHost {
  public:
    // Copies taken when the message arrives. Looking at the window after startUp returns would
    // show just the final state and prove nothing about the order.
    struct Seen {
        std::string text;
        bool splashVisible;
        bool windowVisible;
        fs::path workingDirectory;
        int stripHeight;
    };
    explicit StartUpHost(frmKUV& window) : window_(window) {}
    MessageAnswer message(const MessageRequest& request) override {
        // The state is noted before the request is passed on to the recording host, which supplies
        // the answer.
        seen.push_back({request.text, splashVisible(), window_.isVisible(), workingDirectory(),
                        window_.Picture1()->height()});
        return RecordingHost::message(request);
    }
    using Host::message;
    std::vector<Seen> seen;

  private:
    // Held by reference, so the window has to be declared before the host and outlive it.
    frmKUV& window_;
};

struct StartUpTest : ::testing::Test {
    ProgramFolderCopy folder;
    void SetUp() override {
        settings() = Settings{};
        // An empty printer list keeps the outcome independent of the printers installed on the
        // machine.
        setPrinterNamesSource([] { return std::vector<std::string>{}; });
    }
    void TearDown() override {
        // The host was a local of the test body and is already destroyed here, so the global
        // pointer must be dropped before events are worked off.
        kuv::setHost(nullptr);
        setPrinterNamesSource({});
        test::settle();
    }
    StartUpOptions options() const { return {folder.path(), std::chrono::milliseconds(0)}; }
};

TEST_F(StartUpTest, RunsItsStepsInOrderAndShowsTheWindowLast) {
    // A settings file that is there but cannot be read.
    fs::create_directory(settingsFilePath(folder.path()));
    frmKUV window;
    StartUpHost host(window);
    // Both flags are set beforehand so that finding them cleared at the end proves that start-up
    // resets them.
    shellFlags().profileMode = true;
    ImageWindows::setAttributesLoaded(true);
    startUp(window, host, options());

    // The settings message comes after the splash, with the working
    // directory known and the layout done, before the window shows.
    ASSERT_EQ(host.seen.size(), 1u);
    const auto& m = host.seen[0];
    EXPECT_EQ(m.text, "KUV_settings file could not be read");
    EXPECT_FALSE(m.splashVisible);
    EXPECT_FALSE(m.windowVisible);
    EXPECT_EQ(m.workingDirectory, folder.path() / "Samples");
    EXPECT_EQ(m.stripHeight, 28);

    EXPECT_EQ(&kuv::host(), &host);
    EXPECT_EQ(host.programFolder(), folder.path());
    EXPECT_EQ(host.workingDirectory(), folder.path() / "Samples");
    EXPECT_EQ(test::readTextFile(workingDirectoryFilePath(folder.path())),
              (folder.path() / "Samples").string() + "\r\n");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.windowTitle(), "Quorvel");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_FALSE(shellFlags().profileMode);
    EXPECT_FALSE(ImageWindows::attributesLoaded());
    EXPECT_EQ(settings().displayResolution, 96);
    // An unreadable file leaves the colour at 0, whereas a missing one, in the next test, is
    // replaced by the defaults and gives kDefaultWorkspaceColour.
    EXPECT_EQ(window.workspaceColour(), 0);
}

// A first start: the program folder has its pictures and palettes but no
// settings file. Start-up says nothing, writes the default file and takes it.
TEST_F(StartUpTest, FirstStartWritesTheDefaultSettingsSilently) {
    // The test means nothing if the copied folder already brings a settings file, so this is
    // checked first.
    ASSERT_FALSE(fs::exists(settingsFilePath(folder.path())));
    setPrinterNamesSource([] { return std::vector<std::string>{"Laser"}; });
    frmKUV window;
    RecordingHost host;
    startUp(window, host, options());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(test::readTextFile(settingsFilePath(folder.path())),
              defaultSettingsFileText(folder.path()));
    EXPECT_EQ(window.workspaceColour(), kDefaultWorkspaceColour);
    EXPECT_EQ(settings().imagePalettePath, palettePathText(folder.path(), "high_relief.plt"));
    EXPECT_EQ(settings().autoScalePercent, 80.0f);
    EXPECT_EQ(settings().displayResolution, 96);
    EXPECT_EQ(settings().printerSettings.printerName, "Laser");
    EXPECT_TRUE(window.isVisible());
}

TEST_F(StartUpTest, StatusBarIsQuietAndItsItemsKeepToTheRightEdge) {
    frmKUV window;
    RecordingHost host;
    startUp(window, host, options());
    EXPECT_TRUE(window.lblModule()->isHidden());
    EXPECT_TRUE(window.picProgress()->isHidden());
    EXPECT_TRUE(window.lblHelp()->text().isEmpty());
    EXPECT_EQ(window.Picture1()->height(), 28);
    EXPECT_EQ(window.picStatusBar()->height(), 22);

    // Checks the layout from the right edge inwards. For a bar 900 wide the progress box ends at
    // 887 and, being 145 wide, starts at 742; the module label then ends at 729. The edges are
    // computed as x plus width because QRect::right() is one less.
    auto checkAnchored = [&] {
        const int w = window.picStatusBar()->width();
        const QRect progress = window.picProgress()->geometry();
        const QRect module = window.lblModule()->geometry();
        EXPECT_EQ(progress.x() + progress.width(), w - 13);
        EXPECT_EQ(module.x() + module.width(), progress.x() - 13);
        EXPECT_EQ(progress.width(), 145);
    };
    checkAnchored();
    // A maximised window has to return to normal before the two widths can be tried.
    window.showNormal();
    window.resize(900, 500);
    QApplication::processEvents();
    checkAnchored();
    window.resize(1200, 600);
    QApplication::processEvents();
    checkAnchored();
    EXPECT_TRUE(test::nothingClipped(&window));
    EXPECT_TRUE(test::savePicture(&window, "main_window"));
}

TEST_F(StartUpTest, TakesTheStoredWorkingDirectoryAndSettings) {
    test::TempDir work;
    // Both files must be written before startUp, which reads them.
    writeWorkingDirectoryFile(folder.path(), work.path());
    Settings stored;
    applyPrinterDefaults(stored.printerSettings);
    stored.printerSettings.printerName = "Plotter";
    // The dialog's values go in as text or bare file names and come back converted: "70" as 70.0,
    // "120" as 120 and "grey.plt" as a full palette path.
    SettingsDialogLines lines;
    lines.imagePaletteFile = "grey.plt";
    lines.workspaceColour = 65280;
    lines.autoScaleText = "70";
    lines.vectorPaletteFile = "mono_black.plt";
    lines.resolutionText = "120";
    ASSERT_TRUE(writeSettingsFile(folder.path(), lines, stored));
    // Laser is the one installed printer, so the stored Plotter is missing from the list.
    setPrinterNamesSource([] { return std::vector<std::string>{"Laser"}; });

    frmKUV window;
    RecordingHost host;
    startUp(window, host, options());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.workingDirectory(), work.path());
    EXPECT_EQ(window.workspaceColour(), 65280);
    EXPECT_EQ(settings().displayResolution, 120);
    EXPECT_EQ(settings().autoScalePercent, 70.0f);
    EXPECT_EQ(settings().imagePalettePath, palettePathText(folder.path(), "grey.plt"));
    // A printer that is not installed keeps its stored name.
    EXPECT_EQ(settings().printerSettings.printerName, "Plotter");
}

TEST_F(StartUpTest, ConnectsTheImageWindowsToTheSettings) {
    frmKUV window;
    RecordingHost host;
    // Emptied first, so that any hook found set afterwards was connected by startUp.
    displayHooks() = DisplayHooks{};
    startUp(window, host, options());
    DisplayHooks& hooks = displayHooks();
    ASSERT_TRUE(hooks.settings && hooks.settingsOpen && hooks.openSettingsDialog);
    // Changed after start-up on purpose: the hook has to read the current settings, not a copy
    // taken when it was connected.
    settings().displayResolution = 144;
    const DisplaySettings d = hooks.settings();
    EXPECT_EQ(d.displayResolution, 144);
    EXPECT_FALSE(hooks.settingsOpen());
    // A window without a usable palette opens the settings at 100, 100 twips.
    hooks.openSettingsDialog();
    ASSERT_NE(frmSysSettings::instance(), nullptr);
    EXPECT_TRUE(hooks.settingsOpen());
    // 100 twips are 6.67 pixels, and the expected 6 shows that the fraction is dropped, not
    // rounded.
    EXPECT_EQ(frmSysSettings::instance()->parentWidget()->pos(), QPoint(6, 6));
    frmSysSettings::instance()->close();
    test::settle();
    EXPECT_FALSE(hooks.settingsOpen());
    // The hooks are global, so they are emptied again before the next test.
    displayHooks() = DisplayHooks{};
}

TEST_F(StartUpTest, SaysSoWhenTheProgramFolderCannotBeWritten) {
    test::TempDir dir;
    writeTextFile(dir / "file", "x");
    // The parent of this folder is an ordinary file, so the folder cannot be created whatever
    // rights the user has.
    const fs::path program = dir / "file" / "bin";
    frmKUV window;
    RecordingHost host;
    startUp(window, host, {program, std::chrono::milliseconds(0)});
    // That message only: the settings are the defaults, though no file could be written.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("is not writable"), std::string::npos);
    EXPECT_NE(host.messages[0].text.find(program.string()), std::string::npos);
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(window.workspaceColour(), kDefaultWorkspaceColour);
    // Start-up goes on all the same, without its pictures.
    EXPECT_TRUE(window.isVisible());
    // The Samples folder is still taken as the working directory, although it cannot exist here.
    EXPECT_EQ(host.workingDirectory(), program / "Samples");
}

TEST(Splash, ShowsThePictureAndTheVersion) {
    ProgramFolderCopy folder;
    frmSplash splash(folder.path());
    EXPECT_EQ(splash.size(), QSize(650, 280));
    ASSERT_FALSE(splash.Image1()->pixmap().isNull());
    EXPECT_EQ(splash.Image1()->pixmap().size(), QSize(650, 280));
    EXPECT_EQ(splash.Image1()->geometry(), QRect(0, 0, 650, 280));
    EXPECT_EQ(splash.Label1()->text(), " Version 1.6.7");
    // The label starts at 528 on a picture 650 wide, so it may be at most 122 pixels wide to pass
    // the containment check below.
    EXPECT_EQ(splash.Label1()->pos(), QPoint(528, 184));
    EXPECT_TRUE(splash.Label1()->font().bold());
    // The whole label lies on the picture.
    EXPECT_TRUE(QRect(0, 0, 650, 280).contains(splash.Label1()->geometry()));
    // A label narrower than its size hint would cut off the version text.
    EXPECT_GE(splash.Label1()->width(), splash.Label1()->sizeHint().width());
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(test::nothingClipped(&splash));
    EXPECT_TRUE(test::savePicture(&splash, "splash"));
}

TEST(Splash, WithoutItsPictureStillOpens) {
    test::TempDir empty;
    // An empty folder has no picture; the form must still come up with its version text and a null
    // pixmap.
    frmSplash splash(empty.path());
    EXPECT_TRUE(splash.Image1()->pixmap().isNull());
    EXPECT_EQ(splash.Label1()->text(), " Version 1.6.7");
}

}  // namespace
}  // namespace kuv::gui
