#pragma once
// frmProjection: "Coordinate System Transformations". The user picks a file
// type (raster image, vector file, text file), the input, the ellipsoid (a
// and b from the ellipsoid table, or typed for "User Defined"), the current
// and desired projection with the zone of a UTM input, and for a raster the
// resolution, background value and resampling method; OK (or Enter in the
// output box) runs runProjection. Each menu command opens a new instance.

#include <string>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "georeferencing/georef_tables.h"
#include "georeferencing/run_projection.h"

namespace kuv::gui {

class frmProjection : public ToolDialog {
    Q_OBJECT
  public:
    frmProjection();

    // What the controls hold, as the run procedure takes it.
    ProjectionOptions options() const;
    // OK: validates, hides for the run and closes afterwards unless "Keep
    // dialog boxes open" is on.
    void doYourThing();
    // "...": the shared file dialog with the file type's filter; a vector
    // or text answer loses its last four characters.
    void OpenFile();
    // The filter OpenFile uses for the selected file type.
    std::string fileFilter() const;

    QGroupBox* Frame1;
    QLabel* Label1;
    QComboBox* cboFileType;
    QLabel* Label2;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label3;
    QComboBox* cboEllipsoid;
    QLabel* Label4;
    QLineEdit* txtMajor;
    QLabel* Label5;
    QLineEdit* txtMinor;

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
    QLabel* Label6;
    QComboBox* cboFrom;
    QLabel* Label12;
    QComboBox* cboZone;
    QLabel* Label7;
    QComboBox* cboTo;

    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    void loadForm();
    void fileTypeChanged();
    void ellipsoidChanged();
    void fromChanged();
    void toChanged();

    GeorefTable ellipsoidTable_;
};

}  // namespace kuv::gui
