#pragma once
// The System Settings dialog: default palettes, workspace colour, image
// display switches and the printer settings. One shared instance;
// settingsOpen() is true while it is loaded.

#include <QWidget>

#include "settings/sys_settings.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace kuv::gui {

class frmSysSettings : public QWidget {
    Q_OBJECT

  public:
    // Loading: re-reads the settings file and fills the controls; when a
    // default palette had to be replaced, writes the settings file at once.
    explicit frmSysSettings(QWidget* parent = nullptr);
    ~frmSysSettings() override;

    // The File menu's command: loads the shared dialog if needed, places it
    // centred at Top 1000 and shows it.
    static frmSysSettings* open();
    // For the windows that find no usable default palette: at (left, top) twips.
    static frmSysSettings* openAt(int leftTwips, int topTwips);
    static frmSysSettings* instance();
    static bool settingsOpen();

    // OK (and Enter in the auto-scale and resolution boxes).
    void applySettings();
    // The controls as the settings logic sees them.
    SysSettingsForm form() const;

    // Controls, by their form names.
    QGroupBox* Frame1;
    QLabel* Label1;
    QListWidget* file1;
    QLabel* Label13;
    QListWidget* File2;
    QLabel* Label2;
    QFrame* Picture1;
    QLabel* Label12;
    QLineEdit* txtMaxScreenSize;
    QLabel* Label14;
    QLineEdit* txtDisplayRes;
    QCheckBox* chkDisplayCenter;
    QCheckBox* chkDisplayLeg;
    QCheckBox* chkDialogsOpen;
    QGroupBox* Frame2;
    QLabel* Label3;
    QComboBox* cboPrinter;
    QLabel* Label8;
    QComboBox* cboQuality;
    QLabel* Label6;
    QComboBox* cboTray;
    QLabel* Label4;
    QLineEdit* txtNumCopies;
    QScrollBar* VScroll1;
    QRadioButton* optGrey;
    QRadioButton* optColour;
    QGroupBox* Frame3;
    QLabel* Label5;
    QComboBox* cboPaperSize;
    QLabel* Label11;
    QComboBox* cboUnits;
    QLabel* Label17;
    QLineEdit* txtPaperWidth;
    QLabel* Label18;
    QLineEdit* txtPaperHeight;
    QLabel* Label7;
    QRadioButton* optPortrait;
    QRadioButton* optLandscape;
    QLabel* Label19;
    QLabel* Label9;
    QLineEdit* txtLeftMargin;
    QLabel* Label10;
    QLineEdit* txtRightMargin;
    QLabel* Label15;
    QLineEdit* txtTopMargin;
    QLabel* Label16;
    QLineEdit* txtBottomMargin;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

    // The workspace colour sample's colour value.
    std::int32_t sampleColour() const;
    void setSampleColour(std::int32_t value);

    // The paper size and unit lists' choices, as a user's click makes them.
    void paperSizeClicked(int index);
    void unitsClicked(int index);
    // The copies spin: the copies box shows 32767 - position.
    void spinChanged(int position);

    static constexpr int kWidth = 7335;
    static constexpr int kHeight = 5115;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void load();
    void openColourChooser();
    void showPaperBoxes(const PaperBoxes& boxes);
    PaperBoxes paperBoxes() const;
};

}  // namespace kuv::gui
