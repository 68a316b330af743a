#pragma once
// What the image windows and the Display Image dialog need of the main
// window, the settings, the attributes panel and the vector overlays. The
// shell wires these at start-up; each hook left empty has the plain
// behaviour documented beside it (as in tests).
//
// This is also the one display header a tool dialog of another area
// includes: the requests at the end are what those dialogs ask of the image
// windows and the display dialogs.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/view_geometry.h"
#include "display/view_interaction.h"

class QWidget;

namespace kuv::gui {

class frmPic;

struct DisplaySettings {
    // Line 1 of the settings: the default image palette; empty when the
    // settings file could not be read.
    std::optional<std::filesystem::path> imagePalettePath;
    float autoScalePercent = 80.0f;  // 40..95
    int displayResolution = 96;      // pixels per inch; 0 or less counts as 96
    bool recentreImages = false;
};

// The main window's switches that the image windows' mouse handlers read.
struct MouseModes {
    bool profile = false;        // profileMode: a left press adds a profile vertex
    bool streamProfile = false;  // streamProfileMode: a left release traces a flow path
    bool distance = false;       // distanceMode: a left drag measures
    bool label = false;          // labelMode: the I-beam pointer
};

struct DisplayHooks {
    // The settings. Empty: line 1 of KUV_settings in the program folder and
    // the defaults above.
    std::function<DisplaySettings()> settings;
    // True while the settings dialog is open. Empty: false.
    std::function<bool()> settingsOpen;
    // Opens the settings dialog at 100, 100 twips. Empty: nothing.
    std::function<void()> openSettingsDialog;

    // The main window's free area in twips (outer width and height, toolbar
    // and status-bar heights, attributes-panel width). Empty: measured from
    // the registered main window, else from the screen.
    std::function<ViewArea()> viewArea;

    // Image menus. `true` when an image window loads: enable mnuClip,
    // mnuMetafile, mnuCloseImage, mnuProfile, mnuStreamProfile, mnuScalebar,
    // mnuGrid, mnuComposition. `false` when the last one closes: disable and
    // uncheck them, end profileMode and streamProfileMode, disable
    // mnuNewImage and mnuImageAttributesVis.
    std::function<void(bool anyImageWindow)> imageMenus;
    // mnuNewImage follows the zoomed state of the active image window.
    std::function<void(bool zoomed)> newImageEnabled;
    // Check marks of mnuScalebar and mnuGrid when a window gets the focus.
    std::function<void(bool scalebar, bool grid)> imageMenuChecks;

    // The attributes panel: loaded by the first image window (at 0, 0, 8280
    // twips high; mnuImageAttributesVis enabled and checked), unloaded when
    // the last one closes.
    std::function<void()> loadAttributesPanel;
    std::function<void()> unloadAttributesPanel;
    // The panel's "Crop Image", "Zoom Out" and "Full Extent" buttons:
    // enabled when a render shows part of the image.
    std::function<void(bool partOfImage)> panelViewButtons;
    // The panel's hillshading contrast text, 0..50. Empty: "30".
    std::function<std::string()> hillshadeContrast;
    // The vector overlays and the panel's copy of the window state (the
    // overlay display's part of refreshVec). Empty: nothing.
    std::function<void(frmPic&)> refreshVec;
    // The panel's overlay list (listVec) rebuilt from these items, its
    // selection cleared and "Remove Vector" disabled. Empty: nothing.
    std::function<void(const std::vector<std::string>&)> overlayList;
    // The overlays of a window with layers have been drawn: the vector
    // legend rebuilt from the new colours and kinds, its scroll bar set and
    // layer 0 selected and highlighted. Empty: nothing.
    std::function<void(frmPic&)> overlaysDrawn;

    // Opens a new file attributes manager ("View Image Attributes").
    std::function<void()> openFileAttributes;

    // The main window's mouse switches: profileMode, streamProfileMode,
    // distanceMode and labelMode. Empty: all off.
    std::function<MouseModes()> mouseModes;
    // A double click ended the drawn profile: profileMode off and the check
    // mark of mnuProfile removed. Empty: nothing.
    std::function<void()> profileModeEnded;
    // The attributes panel's read-out labels (Label7, Label1, Label3,
    // Label6, Label2, Label4, Label5), written on every mouse move over an
    // image window. Empty: nothing.
    std::function<void(const ReadOutText&)> readOut;
    // The main window's lblHelp text. Empty: nothing.
    std::function<void(const std::string&)> helpText;
    // A right press ends pan mode: the panel's cmdPan gets an empty Tag and
    // the open-hand picture (the window's own pan marker is cleared by the
    // window). Empty: nothing.
    std::function<void()> panModeOff;

    // The watershed dialog: its DEM box (txtDEM) and its outlet list
    // (Text1: "x TAB y" lines joined by CR LF). Empty: no DEM, and outlets
    // are neither recorded nor redrawn. `digitizingMenus` enables
    // mnuCloseImage when the digitising window starts.
    std::function<std::string()> watershedDEM;
    std::function<std::string()> outletList;
    std::function<void(const std::string&)> setOutletList;
    std::function<void()> digitizingMenus;

    // The scale-bar properties dialog (frmScale) for this window, placed
    // just right of the attributes panel and shown; opened by a double click
    // or right press on the scale bar. Empty: nothing.
    std::function<void(frmPic&)> openScaleBarProperties;
};

DisplayHooks& displayHooks();

// The settings through the hook, or the file and the defaults.
DisplaySettings currentDisplaySettings();

// ---- Requests of the tool dialogs ------------------------------------------

// The watershed dialog's Start Digitizing: the shared digitising window
// ("frmPicDigitizer") shows the image that watershedDEM names and records
// the outlets clicked on it.
void startOutletDigitizing();
// The Display Image dialog's image box as typed; empty when the dialog is
// not loaded.
std::string displayDialogImage();
// Shows an image through the Display Image dialog (loaded if it is not),
// its image, minimum and maximum boxes set to these texts.
void displayImageFile(const std::string& name, const std::string& min, const std::string& max);
// Shows a vector file through the Display Vector File dialog, its file box
// set to `name`.
void displayVectorFile(const std::string& name);

}  // namespace kuv::gui
