/*
 * Connects the menu bar and toolbar to the image windows and dialogs through tables of callbacks.
 * Commands travel from a menu item or button through a lambda to an opener or to the active image
 * window. State travels back through displayHooks(), whose callbacks enable and check menu items
 * and report the mouse modes held in shellFlags(). buildMainMenus comes first, because
 * buildToolbar takes its result to link the two.
 */
#include "shell/menu_wiring.h"

#include <string>

#include <QAction>
#include <QLabel>
#include <QMainWindow>

#include "dialogs/frmHelp.h"
#include "dialogs/frmValue.h"
#include "display/display_hooks.h"
#include "display/frmCoord.h"
#include "display/frmDisplay.h"
#include "display/frmNewImage.h"
#include "display/frmPic.h"
#include "display/image_output.h"
#include "host/host.h"
#include "settings/shared_flags.h"
#include "shell/frmAbout.h"
#include "shell/frmSetWD.h"
#include "shell/frmSysSettings.h"
#include "shell/main_menus.h"
#include "shell/tool_dialogs.h"
#include "shell/toolbar.h"

namespace kuv::gui {

namespace {

// Looks the item up by name at the time of the call, and an unknown name does nothing. With
// uncheck false the check mark stays as it is, so enabling an item does not alter its state.
void setItem(const char* name, bool enabled, bool uncheck) {
    if (QAction* a = menuItem(name)) {
        a->setEnabled(enabled);
        if (uncheck) a->setChecked(false);
    }
}

// The image windows enable, disable and check the image menu items.
void connectImageWindows() {
    DisplayHooks& hooks = displayHooks();
    hooks.imageMenus = [](bool anyImageWindow) {
        for (const char* name : {"mnuClip", "mnuMetafile", "mnuCloseImage", "mnuProfile",
                                 "mnuStreamProfile", "mnuScalebar", "mnuGrid", "mnuComposition"}) {
            // With no image window left, an item is both disabled and unchecked; otherwise it is
            // enabled and keeps its check mark.
            setItem(name, anyImageWindow, !anyImageWindow);
        }
        if (!anyImageWindow) {
            // mouseModes reads these flags and not the check marks, so both must be cleared, or
            // the next image window would start in a profile mode. distanceMode is left alone
            // here.
            shellFlags().profileMode = false;
            shellFlags().streamProfileMode = false;
            // The loop above leaves this item out because an open image window is not enough to
            // enable it: newImageEnabled does that according to the zoom.
            setItem("mnuNewImage", false, false);
            setItem("mnuImageAttributesVis", false, true);
        }
    };
    // The attributes panel: loaded at the top left by the first image window.
    hooks.loadAttributesPanel = [] {
        frmCoord::loadPanel();
        if (QAction* a = menuItem("mnuImageAttributesVis")) {
            a->setEnabled(true);
            a->setChecked(true);
        }
    };
    hooks.newImageEnabled = [](bool zoomed) { setItem("mnuNewImage", zoomed, false); };
    hooks.imageMenuChecks = [](bool scalebar, bool grid) {
        if (QAction* a = menuItem("mnuScalebar")) a->setChecked(scalebar);
        if (QAction* a = menuItem("mnuGrid")) a->setChecked(grid);
    };
    // The mouse handlers read the main window's switches.
    hooks.mouseModes = [] {
        // Built afresh on each call, so a mode switched in the menu or toolbar counts from the
        // next query.
        MouseModes m;
        m.profile = shellFlags().profileMode;
        m.streamProfile = shellFlags().streamProfileMode;
        m.distance = shellFlags().distanceMode;
        return m;
    };
    hooks.profileModeEnded = [] {
        // The flag and the check mark change together, so the menu keeps showing the mode that
        // mouseModes reports.
        shellFlags().profileMode = false;
        if (QAction* a = menuItem("mnuProfile")) a->setChecked(false);
    };
    hooks.digitizingMenus = [] { setItem("mnuCloseImage", true, false); };
}

}  // namespace

MainMenus* buildMainMenus(QMainWindow* window, QWidget* strip) {
    registerToolDialogs();
    MenuHooks hooks;
    hooks.toolbarStrip = strip;
    hooks.imageWindowCount = [] { return ImageWindows::count(); };
    hooks.printImage = [] { printImage(); };
    hooks.copyToClipboard = [] { copyToClipboard(); };
    hooks.saveMetafile = [] { saveMetafile(); };
    hooks.gridOff = [] {
        if (frmPic* w = ImageWindows::active()) {
            // The tag is text, so this stores the character 0. It is set before chgPalette, which
            // then runs with the grid already off.
            w->state().chkHSTag = std::string(1, '0');  // grid off
            w->chgPalette();
        }
    };
    hooks.scaleBarOff = [] {
        if (frmPic* w = ImageWindows::active()) {
            w->state().chkScalebar = 0;
            w->chkScalebarClick();  // hides the bar
            w->chgPalette();
        }
    };
    // Dialogs that keep their own instances open themselves.
    hooks.commands["mnuSetWD"] = [] { frmSetWD::open(); };
    hooks.commands["mnuSysSettings"] = [] { frmSysSettings::open(); };
    hooks.commands["mnuAbout"] = [] { frmAbout::open(); };
    hooks.commands["mnuTextEdit"] = [] { frmValue::openTextEditor(); };
    hooks.commands["mnuContents"] = [] { frmHelp::showHelp(); };
    hooks.commands["mnuDisp"] = [] { frmDisplay::openDisplayImage(); };
    hooks.commands["mnuExBitmap"] = [] { frmDisplay::openBitmapExport(); };
    hooks.commands["mnuNewImage"] = [] { frmNewImage::openNewImage(); };
    hooks.commands["mnuComposition"] = [] { frmNewImage::openComposition(); };
    // The hooks are filled in before the menus are constructed from them.
    auto* menus = new MainMenus(window, hooks);
    connectImageWindows();
    return menus;
}

Toolbar* buildToolbar(QWidget* strip, QWidget* clientArea, QLabel* lblHelp, MainMenus* menus) {
    Toolbar::Hooks hooks;
    hooks.setHelpText = [lblHelp](const QString& text) { lblHelp->setText(text); };
    // Image windows put their hover help into the same label.
    displayHooks().helpText = [lblHelp](const std::string& text) {
        lblHelp->setText(QString::fromStdString(text));
    };
    hooks.printImage = [] { printImage(); };
    hooks.commands["imgWD"] = [] { frmSetWD::open(); };
    hooks.commands["imgText"] = [] { frmValue::openTextEditor(); };
    hooks.commands["imgFileOpenButton"] = [] { frmDisplay::openDisplayImage(); };
    auto* bar = new Toolbar(strip, clientArea, host().programFolder() / "toolbar", hooks);
    // Without menus the toolbar is still built, just not linked to them.
    if (menus) menus->hooks().toolbar = bar;
    return bar;
}

}  // namespace kuv::gui
