#pragma once
// frmWatershed: "Watershed". The user names the DEM and the output, picks
// the elevation unit and one of seven methods: seed points digitised on an
// image window, typed or read from a .dig file; a seed image; or a stream
// image turned into link, Strahler order, Shreve magnitude or hillslope
// seeds. OK runs delineateWatersheds. One shared instance, opened by the
// menu item and the toolbar button.
//
// While it is loaded the dialog serves the image window's outlet digitising
// through the display hooks: the image to digitise on (txtDEM) and the
// seed-point list (Text1, lines joined by CR LF).

#include <optional>
#include <string>

#include "dialogs/tool_dialog.h"
#include "hydrology/run_watershed.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kuv::gui {

class frmWatershed : public ToolDialog {
    Q_OBJECT
  public:
    frmWatershed();
    ~frmWatershed() override;

    // What the controls hold, as the run procedure takes it.
    WatershedOptions options() const;
    WatershedMethod method() const;

    // The seed-point list: Text1's lines joined by CR LF; and setting it.
    std::string seedList() const;
    void setSeedList(const std::string& list);

    // OK: runs delineateWatersheds. Hidden once the entries pass the checks;
    // closed after a written output unless "Keep dialog boxes open" is on;
    // shown again with its entries after any later failure. Nothing while a
    // run is in progress.
    void doYourThing();
    // A method option's click.
    void methodClicked(WatershedMethod method);
    // Delete: removes the last line of the list.
    void deleteLastLine();
    // Start Digitizing: checks the image, shows it in the shared digitising
    // window and switches outlet recording on.
    void startDigitizing();
    // Open File / Save File of a .dig list through the shared file dialog.
    void openDigFile();
    void saveDigFile();
    // Reads or writes a .dig list at a name the file dialog answered.
    void openDigAnswer(const std::string& answer);
    void saveDigAnswer(const std::string& answer);

    // Set while the shared image window records outlets for this dialog.
    static bool digitizingActive;
    // Closes the digitising window (when still open) and clears the flag.
    static void endDigitizing();

    QGroupBox* Frame3;  // "Input DEM:"
    QLineEdit* txtDEM2;
    QPushButton* cmdOpenFile2;
    QGroupBox* Frame2;  // "Output Watershed Image Name:"
    QLineEdit* txtOutput;
    QGroupBox* Frame5;  // "Elevation Units:"
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    QGroupBox* Frame1;  // "Digitize Outlet Points From:"
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QPushButton* cmdDig;
    QGroupBox* Frame6;  // "Seed Points:"
    QPlainTextEdit* Text1;
    QPushButton* cmdDel;
    QPushButton* cmdClear;
    QPushButton* Command2;  // "Open File"
    QPushButton* Command1;  // "Save File"
    QGroupBox* Frame4;      // "Watershed Method:"
    QRadioButton* optDig;
    QRadioButton* optSeed;
    QRadioButton* optFile;
    QRadioButton* optStream;
    QRadioButton* optHillslopes;
    QRadioButton* optSO;
    QRadioButton* optSMag;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // The run's counter, kept while the dialog is loaded.
    WatershedRunState runState;

    // Client area in twips (the frame is 9030 × 6210).
    static constexpr int kClientWidth = 8910;
    static constexpr int kClientHeight = 5790;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void requestDig(bool save);
    UnitOptions units_;
};

// What a method option does to the other controls.
struct WatershedMethodControls {
    bool listEnabled;                // Text1 (always emptied)
    bool fileButtons;                // cmdClear, Command1, Command2
    bool frame1Shown;                // Frame1
    const char* frame1Caption;       // nullptr: unchanged
    std::optional<bool> digEnabled;  // cmdDig; empty: unchanged
    bool frame6Shown;                // Frame6
    bool opensDigFile;               // the file dialog for a .dig list opens at once
};
const WatershedMethodControls& watershedMethodControls(WatershedMethod method);

}  // namespace kuv::gui
