#pragma once
// The Display Image dialog: chooses an image or a composition, its palette,
// display range, scaling and equalisation, and opens image windows for it,
// one at a time or for every file selected in batch mode (which can also
// delete them). One shared instance; the main window opens it for display
// and for bitmap export.

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <string>

#include "dialogs/tool_dialog.h"
#include "display/frmPic.h"

namespace kuv::gui {

class frmDisplay : public ToolDialog {
    Q_OBJECT
  public:
    // The shared instance, loaded (hidden) when there is none.
    static frmDisplay* instance();
    // The shared instance if it is loaded.
    static frmDisplay* loaded();
    // The Display Image command: shown centred at Top 1000 twips, unless the
    // settings dialog is open (then the dialog is unloaded again).
    static void openDisplayImage();
    // The Save Image as Bitmap command: shown with the caption "Export KUV
    // Image as Bitmap" and Tag "1".
    static void openBitmapExport();

    // Checks the choice and opens a new image window.
    LoadResult displayImage();

    // The dialog's Tag: "1" in bitmap-export mode.
    QString tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }
    // The name of the default image palette.
    std::string defaultPalette() const { return defaultPalette_; }

    // Controls, by the names other windows use.
    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenDEMFile;
    QLabel* Label7;
    QRadioButton* optImage;
    QRadioButton* optComposition;
    QPushButton* cmdImageAtts;
    QGroupBox* Frame3;
    QRadioButton* optDefault;
    QRadioButton* optAtlas;
    QRadioButton* optEarthtones;
    QRadioButton* optQunat;
    QRadioButton* optLightQuant;
    QRadioButton* optGrey;
    QRadioButton* optBlueyellow;
    QRadioButton* optBlue_white_red;
    QRadioButton* optQual;
    QRadioButton* optBW;
    QRadioButton* Option1;
    QRadioButton* optOther;
    QLineEdit* txtPalette;
    QPushButton* cmdPalette;
    QGroupBox* Frame2;
    QLabel* Label1;
    QLineEdit* txtMin;
    QLabel* Label2;
    QLineEdit* txtMax;
    QCheckBox* checkScale;
    QLabel* Label5;
    QCheckBox* chkEqualization;
    QGroupBox* Frame4;
    QCheckBox* chkBatch;
    QLabel* Label8;
    QListWidget* fileDisplay;
    QPushButton* cmdRefresh;
    QPushButton* cmdDelete;
    QLabel* Label9;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QLabel* lblMin;
    QLabel* lblMax;

    // Re-reads the file list from the working directory.
    void refreshFileList();
    // Deletes the selected files after asking.
    void deleteSelectedFiles();
    // The file dialog's answer for the image box or the palette box.
    void takeImageResult(const std::string& result);
    void takePaletteResult(const std::string& result);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    frmDisplay();
    void buildControls();
    void connectControls();
    // False when the default palette could not be found.
    bool loadDefaultPalette(bool onLoad);
    // Reads the header named in txtDEM into the range boxes; false when the
    // image does not exist (after the message).
    bool readHeaderIntoRange(bool leavingBox);
    void okClicked();
    void batchDisplay();
    void choosePalette(QRadioButton* option);
    void openDEMFile();
    void openPalette();
    DisplayRequest request() const;
    void placeCentred();

    QString tag_;
    std::string defaultPalette_;
    std::string whichOpen_;
    QButtonGroup* paletteOptions_ = nullptr;
};

}  // namespace kuv::gui
