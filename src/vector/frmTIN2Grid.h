#pragma once
// frmTIN2Grid: "Rasterize TIN (convert to grid)". The user names a TIN file,
// an output image and a grid resolution; OK (or Enter in the output or
// resolution box) runs runRasterizeTIN. Every menu command opens a new
// instance.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "vector/run_rasterize_tin.h"
#include "vector/tin_raster.h"

namespace kuv::gui {

class frmTIN2Grid : public ToolDialog {
    Q_OBJECT
  public:
    frmTIN2Grid();

    RasterizeTinOptions options() const;

    // OK: validates and rasterises; hidden while it runs and closed
    // afterwards unless "Keep dialog boxes open" is on; a refused run leaves
    // the dialog as it was.
    void doYourThing();
    // "...": the file dialog for a TIN file; a name picked in the working
    // directory comes back without its ".tin".
    void OpenFile();

    QGroupBox* Frame1;
    QLineEdit* txtInput;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QLabel* Label1;
    QLineEdit* txtGridRes;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kuv::gui
