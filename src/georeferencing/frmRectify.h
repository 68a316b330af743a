#pragma once
// frmRectify: "Rectification". The user picks a raster image or a vector
// file, the transformation type, loads ground control points from a GCP
// file into the table (marking rows used or not and editing cells one at a
// time), checks the fit ("Calculate RMSE", "View Equation") and, for a
// raster, the output resolution, background value and resampling method;
// OK (or Enter in the output box) runs runRectification. Each menu command
// opens a new instance with an empty table.

#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "dialogs/tool_dialog.h"
#include "georeferencing/gcp_fit.h"
#include "georeferencing/gcp_table.h"
#include "georeferencing/run_rectification.h"

namespace kuv::gui {

class GcpTableModel;

class frmRectify : public ToolDialog {
    Q_OBJECT
  public:
    frmRectify();

    RectifyOptions options();
    void doYourThing();
    void OpenFile();
    std::string fileFilter() const;
    // Reads a GCP file (a name without a folder lies in the working
    // directory) into the table.
    void openGcpFile(const std::string& name);
    // "Calculate RMSE": the fit image to target into the Residual column
    // and the RMSE box; false when it failed (its message shown).
    bool calculateRMSE();
    // "View Equation": the fit, then a report window of its own.
    void viewEquation();

    GcpTable& table() { return table_; }
    PolynomialType polynomialType() const;

    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* cboFileType;
    QLabel* Label2;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame4;
    QLabel* Label3;
    QComboBox* cboPoly;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QLabel* Label8;
    QLineEdit* txtGridRes;
    QLabel* Label9;
    QLabel* Label10;
    QLineEdit* txtBackValue;
    QLabel* Label11;
    QComboBox* cboInterpolation;
    QGroupBox* Frame3;
    QTableView* tblGCP;
    QPushButton* cmdOpenGCP;
    QPushButton* cmdClearGCP;
    QPushButton* cmdRMS;
    QPushButton* cmdViewEq;
    QLabel* Label12;
    QLineEdit* txtRMS;
    QCheckBox* Check13;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    void refreshTable();

    GcpTable table_;
    FitState fit_;
    GcpTableModel* model_ = nullptr;
};

}  // namespace kuv::gui
