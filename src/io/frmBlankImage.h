#pragma once
// frmBlankImage: "Create Blank Image". An output name, the extent typed as
// four co-ordinates or copied from an existing image, and the numbers of
// rows and columns; OK runs runBlankImage. A new instance per opening.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "io/run_blank_image.h"

namespace kuv::gui {

class frmBlankImage : public ToolDialog {
    Q_OBJECT
  public:
    frmBlankImage();

    BlankImageOptions options() const;
    // OK: writes the image; hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on. A refused box is emptied and
    // takes the focus.
    void doYourThing();
    // "..." and a double click in txtImage: the file dialog for
    // "|KUV Image File (*.dep)|"; the answer goes into txtImage.
    void OpenFile();

    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame1;
    QRadioButton* optManual;
    QRadioButton* optFromImage;
    QLineEdit* txtImage;
    QPushButton* cmdOpenFile;
    QLabel* Label1;
    QLineEdit* txtMinX;
    QLabel* Label2;
    QLineEdit* txtMaxX;
    QLabel* Label3;
    QLineEdit* txtMinY;
    QLabel* Label4;
    QLineEdit* txtMaxY;
    QLabel* Label5;
    QLineEdit* txtCols;
    QLabel* Label6;
    QLineEdit* txtRows;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    void modeClicked(bool fromImage);
    void imageChanged();
    QLineEdit* boxOf(BlankImageBox box) const;
};

}  // namespace kuv::gui
