#pragma once
// frmDatum: "Datum Transformation". The user picks a raster image or a
// vector file, its coordinates (UTM with the zone, or latitude/longitude),
// the unit of its heights ("None" for values that are not heights), the
// output name, and the current and desired datum with one region each; OK
// (or Enter in the output box) runs runDatumTransformation. Each menu
// command opens a new instance, which reads the three Georef tables.

#include <string>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "georeferencing/georef_tables.h"
#include "georeferencing/run_datum.h"

namespace kuv::gui {

class frmDatum : public ToolDialog {
    Q_OBJECT
  public:
    frmDatum();

    // What the controls hold, as the run procedure takes it.
    DatumOptions options() const;
    // OK: validates, hides for the run and closes afterwards unless "Keep
    // dialog boxes open" is on.
    void doYourThing();
    // "...": the file dialog with the file type's filter; a vector answer
    // loses its ".vtr".
    void OpenFile();
    std::string fileFilter() const;

    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* cboFileType;
    QLabel* Label2;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label9;
    QComboBox* cboFrom2;
    QLabel* Label8;
    QComboBox* cboZone;
    QLabel* Label17;
    UnitOptions units;

    QGroupBox* Frame2;
    QLineEdit* txtOutput;

    QGroupBox* Frame3;
    QLabel* Label6;
    QComboBox* cboFrom;
    QLabel* Label4;
    QLineEdit* txtEllipsoidFrom;
    QLabel* Label3;
    QListWidget* listRegionFrom;
    QLabel* Label5;
    QComboBox* cboTo;
    QLabel* Label12;
    QLineEdit* txtEllipsoidTo;
    QLabel* Label7;
    QListWidget* listRegionTo;

    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    void loadForm();
    // Refills one side's region list and ellipsoid box from its datum list.
    void datumChanged(QComboBox* datums, QListWidget* regions, QLineEdit* ellipsoid);
    void showRegion(QComboBox* datums, QListWidget* regions);
    DatumSide side(const QComboBox* datums, const QListWidget* regions) const;

    DatumTables tables_;
};

}  // namespace kuv::gui
