/*
 * Builds the coordinate transformation dialog and turns the state of its controls into the options
 * that runProjection takes. The constructor places the controls, connects the signals and then
 * calls loadForm, which fills the lists and sets the dependent controls to their starting state.
 * After that the change handlers keep the axis boxes, the zone list, the unit label and the raster
 * settings in step with the list choices. The handlers and options() work by list index, so the
 * order of the list items must match the indexes they test.
 */
#include "georeferencing/frmProjection.h"

#include "dialogs/file_dialog_rules.h"

namespace kuv::gui {

namespace {

// The order matters: options() and fileFilter() take index 1 as vector and 2 as text, and
// fileTypeChanged() and OpenFile() test for index 0, the raster.
constexpr const char* kFileTypes[] = {"Raster Image", "Vector File", "Text File"};
// Fills both projection lists, so index 0 means UTM and 1 means latitude/longitude in the handlers
// and in options().
constexpr const char* kProjections[] = {"UTM", "Latitude/Longitude"};

// Changes a copy of the font and sets it again, then returns the label so that the call can sit
// inside place().
QLabel* italic(QLabel* label) {
    QFont f = label->font();
    f.setItalic(true);
    label->setFont(f);
    return label;
}

}  // namespace

frmProjection::frmProjection()
    : ToolDialog("frmProjection", "Coordinate System Transformations", 4440, 6870) {
    // The four numbers are left, top, width and height relative to the parent, so controls inside
    // a frame count from that frame's corner. This frame ends at 120 + 4200 = 4320, which leaves a
    // margin of 120 in the dialog's 4440.
    Frame1 = place(new QGroupBox("Input:", this), "Frame1", 120, 60, 4200, 2040);
    Label1 = place(new QLabel("File Type:", Frame1), "Label1", 240, 330, 1200, 255);
    cboFileType = place(new QComboBox(Frame1), "cboFileType", 1560, 300, 2520, 315);
    Label2 = place(new QLabel("File Name:", Frame1), "Label2", 240, 750, 1200, 255);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 1560, 720, 2100, 315);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 3690, 720, 390, 315);
    Label3 = place(new QLabel("Ellipsoid:", Frame1), "Label3", 240, 1170, 1200, 255);
    cboEllipsoid = place(new QComboBox(Frame1), "cboEllipsoid", 1560, 1140, 2520, 315);
    Label4 = place(italic(new QLabel("a:", Frame1)), "Label4", 240, 1590, 300, 255);
    txtMajor = place(new QLineEdit(Frame1), "txtMajor", 540, 1560, 1500, 315);
    Label5 = place(italic(new QLabel("b:", Frame1)), "Label5", 2280, 1590, 300, 255);
    txtMinor = place(new QLineEdit(Frame1), "txtMinor", 2580, 1560, 1500, 315);

    Frame2 = place(new QGroupBox("Output:", this), "Frame2", 120, 2160, 4200, 2040);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 240, 300, 3840, 315);
    Label8 = place(new QLabel("Desired Grid Resolution (approx.) :", Frame2), "Label8", 240, 750,
                   2580, 255);
    txtGridRes = place(new QLineEdit(Frame2), "txtGridRes", 2880, 720, 780, 315);
    Label9 = place(new QLabel("m", Frame2), "Label9", 3690, 750, 390, 255);
    Label10 = place(new QLabel("Background Value:", Frame2), "Label10", 240, 1170, 2580, 255);
    txtBackValue = place(new QLineEdit("0", Frame2), "txtBackValue", 2880, 1140, 1200, 315);
    Label11 = place(new QLabel("Resampling Method:", Frame2), "Label11", 240, 1590, 1740, 255);
    cboInterpolation = place(new QComboBox(Frame2), "cboInterpolation", 2040, 1560, 2040, 315);

    Frame3 = place(new QGroupBox("Projection Information:", this), "Frame3", 120, 4260, 4200, 1620);
    Label6 = place(new QLabel("Current Projection:", Frame3), "Label6", 240, 330, 1680, 255);
    cboFrom = place(new QComboBox(Frame3), "cboFrom", 1920, 300, 2160, 315);
    Label12 = place(new QLabel("Zone:", Frame3), "Label12", 240, 750, 1680, 255);
    cboZone = place(new QComboBox(Frame3), "cboZone", 1920, 720, 1080, 315);
    Label7 = place(new QLabel("Desired Projection:", Frame3), "Label7", 240, 1170, 1680, 255);
    cboTo = place(new QComboBox(Frame3), "cboTo", 1920, 1140, 2160, 315);

    const OkCancel buttons = placeOkCancel({855, 6060, 1215, 390}, "cmdExit",
                                           {2370, 6060, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    for (QLineEdit* box : {txtMajor, txtMinor, txtGridRes, txtBackValue})
        box->setAlignment(Qt::AlignRight);
    Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The axis boxes start locked; ellipsoidChanged() unlocks them for the user-defined entry.
    txtMajor->setEnabled(false);
    txtMinor->setEnabled(false);
    cboZone->setVisible(false);

    setTabOrder(cboFileType, txtDEM);
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, cboEllipsoid);
    setTabOrder(cboEllipsoid, txtMajor);
    setTabOrder(txtMajor, txtMinor);
    setTabOrder(txtMinor, txtOutput);
    setTabOrder(txtOutput, txtGridRes);
    setTabOrder(txtGridRes, txtBackValue);
    setTabOrder(txtBackValue, cboInterpolation);
    setTabOrder(cboInterpolation, cboFrom);
    setTabOrder(cboFrom, cboZone);
    setTabOrder(cboZone, cboTo);
    setTabOrder(cboTo, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    openOnDoubleClick(txtDEM, [this] { OpenFile(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    // These handlers are connected before loadForm() runs, so filling the lists can already call
    // them and they must cope with a half-filled form.
    connect(cboFileType, &QComboBox::currentIndexChanged, this, [this] { fileTypeChanged(); });
    connect(cboEllipsoid, &QComboBox::currentIndexChanged, this, [this] { ellipsoidChanged(); });
    connect(cboFrom, &QComboBox::currentIndexChanged, this, [this] { fromChanged(); });
    connect(cboTo, &QComboBox::currentIndexChanged, this, [this] { toChanged(); });

    loadForm();
}

void frmProjection::loadForm() {
    for (const char* t : kFileTypes) cboFileType->addItem(t);
    cboFileType->setCurrentIndex(0);
    // The first item added to an empty combo box becomes current by itself, so setCurrentIndex(0)
    // changes nothing and sends no signal. The direct call sets the state without relying on one.
    fileTypeChanged();
    cboInterpolation->addItems({"Nearest Neighbor", "Bilinear"});
    cboInterpolation->setCurrentIndex(1);

    // A failed read ends the set-up here: the ellipsoid, projection and zone lists stay empty with
    // index -1, which options() allows for. File type and resampling are already filled by then.
    if (!readGeorefTable(georefFolder() / kEllipsoidFile, 1, 3, kEllipsoidFileMissing,
                         ellipsoidTable_))
        return;
    int wgs84 = -1;
    {
        // Without the blocker the first addItem would select entry 0 and run ellipsoidChanged()
        // for it. Item k must stay record k, because that handler looks up the table by list
        // index.
        const QSignalBlocker quiet(cboEllipsoid);
        for (std::size_t k = 0; k < ellipsoidTable_.records.size(); ++k) {
            const std::string& name = ellipsoidTable_.records[k][0];
            cboEllipsoid->addItem(QString::fromStdString(name));
            if (name == kWgs84) wgs84 = static_cast<int>(k);
        }
        // Leaves nothing selected when the table has no kWgs84 entry.
        cboEllipsoid->setCurrentIndex(-1);
    }
    if (wgs84 >= 0) {
        cboEllipsoid->setCurrentIndex(wgs84);
        ellipsoidChanged();
    }

    for (const char* p : kProjections) {
        cboFrom->addItem(p);
        cboTo->addItem(p);
    }
    // The form starts with latitude/longitude to UTM, so the zone list is hidden and the
    // resolution unit is "m".
    cboFrom->setCurrentIndex(1);
    fromChanged();
    cboTo->setCurrentIndex(0);
    toChanged();

    // North and south alternate, so zone n has the indexes 2(n - 1) and 2(n - 1) + 1: "33N" is
    // item 64. options() passes on the item text, not the index.
    for (int zone = 1; zone <= 60; ++zone) {
        cboZone->addItem(QString::number(zone) + "N");
        cboZone->addItem(QString::number(zone) + "S");
    }
    cboZone->setCurrentIndex(0);
}

void frmProjection::fileTypeChanged() {
    const bool raster = cboFileType->currentIndex() == 0;
    // Hidden boxes keep their contents, and options() reads them whatever the file type.
    txtGridRes->setVisible(raster);
    txtBackValue->setVisible(raster);
    cboInterpolation->setVisible(raster);
}

void frmProjection::ellipsoidChanged() {
    const int k = cboEllipsoid->currentIndex();
    // Index -1, an empty list or no selection, ends here before the table is accessed.
    if (k < 0 || k >= static_cast<int>(ellipsoidTable_.records.size())) return;
    const auto& record = ellipsoidTable_.records[static_cast<std::size_t>(k)];
    if (record[0] == kUserDefined) {
        // The axes of the previous ellipsoid are removed so that they cannot pass for typed
        // values.
        txtMajor->clear();
        txtMinor->clear();
        txtMajor->setEnabled(true);
        txtMinor->setEnabled(true);
        return;
    }
    txtMajor->setEnabled(false);
    txtMinor->setEnabled(false);
    txtMajor->setText(QString::fromStdString(record[1]));
    txtMinor->setText(QString::fromStdString(record[2]));
}

void frmProjection::fromChanged() {
    cboZone->setVisible(cboFrom->currentIndex() == 0);
}

void frmProjection::toChanged() {
    // The resolution is given in the unit of the desired projection, so the label follows cboTo
    // and not cboFrom.
    Label9->setText(cboTo->currentIndex() == 1 ? "deg." : "m");
}

ProjectionOptions frmProjection::options() const {
    ProjectionOptions o;
    switch (cboFileType->currentIndex()) {
        case 1:
            o.fileType = GeoFileType::VectorFile;
            break;
        case 2:
            o.fileType = GeoFileType::TextFile;
            break;
        default:
            o.fileType = GeoFileType::RasterImage;
            break;
    }
    o.inputName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.gridResolution = textOf(txtGridRes);
    o.backgroundValue = textOf(txtBackValue);
    o.majorAxis = textOf(txtMajor);
    o.minorAxis = textOf(txtMinor);
    // Without the projection lists (no ellipsoid table) the defaults stand.
    if (cboFrom->currentIndex() == 0) o.from = CoordinateSystem::UTM;
    if (cboTo->currentIndex() == 1) o.to = CoordinateSystem::LatLong;
    // The zone goes along even while its list is hidden; it is left out only when the list has no
    // selection.
    if (cboZone->currentIndex() >= 0) o.zoneItem = cboZone->currentText().toStdString();
    o.resampling =
        cboInterpolation->currentIndex() == 0 ? Resampling::NearestNeighbor : Resampling::Bilinear;
    return o;
}

void frmProjection::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // The options are read when the callback runs, and onValidated is handed through so that
        // runProjection can report when its checks are done.
        ProjectionOptions o = options();
        return runProjection(o, onValidated);
    });
}

std::string frmProjection::fileFilter() const {
    switch (cboFileType->currentIndex()) {
        case 1:
            return "|KUV Vector File (*.vtr)|";
        case 2:
            return "|Text File (*.txt)|";
        default:
            return "|KUV Image File (*.dep)|";
    }
}

void frmProjection::OpenFile() {
    requestFile(fileFilter(), "", [this](const std::string& answer) {
        // Both ".vtr" and ".txt" have four characters, so "roads.vtr" becomes "roads", while a
        // raster name keeps its ".dep".
        const bool dropExtension = cboFileType->currentIndex() != 0;
        const std::string name = dropExtension ? withoutLastFour(answer) : answer;
        txtDEM->setText(QString::fromLocal8Bit(name.c_str()));
    });
}

}  // namespace kuv::gui
