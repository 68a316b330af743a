/*
 * Shows the datum transformation dialog and hands its settings to runDatumTransformation. The
 * constructor builds the widgets, connects their signals and then calls loadForm, which reads the
 * tables and selects the starting datums. Each datum selection passes through datumChanged, which
 * fills the region list and ellipsoid field of its side. On OK, doYourThing gathers the widgets'
 * state through options and side. The combo boxes and the region items carry record numbers of
 * tables_, so the tables must stay as loaded while the dialog is in use.
 */
#include "georeferencing/frmDatum.h"

#include "dialogs/file_dialog_rules.h"
#include "host/host.h"

namespace kuv::gui {

namespace {

constexpr const char* kRegionPrefix = "For region: ";

}  // namespace

frmDatum::frmDatum() : ToolDialog("frmDatum", "Datum Transformation", 8535, 4050) {
    Frame1 = place(new QGroupBox("Input:", this), "Frame1", 120, 60, 4080, 2820);
    Label1 = place(new QLabel("File Type:", Frame1), "Label1", 120, 330, 1200, 255);
    cboFileType = place(new QComboBox(Frame1), "cboFileType", 1740, 300, 2220, 315);
    Label2 = place(new QLabel("File Name:", Frame1), "Label2", 120, 750, 1200, 255);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 1740, 720, 1800, 315);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 3570, 720, 390, 315);
    Label9 = place(new QLabel("Current Projection:", Frame1), "Label9", 120, 1170, 1560, 255);
    cboFrom2 = place(new QComboBox(Frame1), "cboFrom2", 1740, 1140, 2220, 315);
    Label8 = place(new QLabel("Zone:", Frame1), "Label8", 120, 1590, 1560, 255);
    cboZone = place(new QComboBox(Frame1), "cboZone", 1740, 1560, 1080, 315);
    Label17 = place(new QLabel("Elevation Units:", Frame1), "Label17", 120, 2010, 1560, 255);
    const UnitLayout layout = {{"Meters", "Decimeters", "Centimeters", "Feet"},
                               {240, 1440, 2700, 240},
                               {2220, 2220, 2220, 2490},
                               {1140, 1200, 1320, 1140},
                               255};
    units = buildUnitOptions(Frame1, layout);
    // Adds the choice without a unit to the group just built; the file type handler below selects
    // it for vector files.
    addNoneOption(units, Frame1, {1440, 2490, 1200, 255});

    Frame2 = place(new QGroupBox("Output File Name:", this), "Frame2", 120, 2940, 4080, 735);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 300, 3840, 315);

    Frame3 = place(new QGroupBox("Datum Information:", this), "Frame3", 4320, 60, 4080, 3330);
    Label6 = place(new QLabel("Current Datum:", Frame3), "Label6", 120, 330, 1320, 255);
    cboFrom = place(new QComboBox(Frame3), "cboFrom", 1440, 300, 2520, 315);
    Label4 = place(new QLabel("Ellipsoid:", Frame3), "Label4", 120, 750, 1320, 255);
    txtEllipsoidFrom = place(new QLineEdit(Frame3), "txtEllipsoidFrom", 1440, 720, 2520, 315);
    Label3 = place(new QLabel("Region:", Frame3), "Label3", 120, 1110, 1320, 255);
    listRegionFrom = place(new QListWidget(Frame3), "listRegionFrom", 1440, 1110, 2520, 555);
    Label5 = place(new QLabel("Desired Datum:", Frame3), "Label5", 120, 1800, 1320, 255);
    cboTo = place(new QComboBox(Frame3), "cboTo", 1440, 1770, 2520, 315);
    Label12 = place(new QLabel("Ellipsoid:", Frame3), "Label12", 120, 2220, 1320, 255);
    txtEllipsoidTo = place(new QLineEdit(Frame3), "txtEllipsoidTo", 1440, 2190, 2520, 315);
    Label7 = place(new QLabel("Region:", Frame3), "Label7", 120, 2580, 1320, 255);
    listRegionTo = place(new QListWidget(Frame3), "listRegionTo", 1440, 2580, 2520, 555);
    // These fields only display what datumChanged writes into them; options does not read them.
    txtEllipsoidFrom->setEnabled(false);
    txtEllipsoidTo->setEnabled(false);

    const OkCancel buttons = placeOkCancel({5580, 3480, 1215, 390}, "cmdExit",
                                           {6990, 3480, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    openOnDoubleClick(txtDEM, [this] { OpenFile(); });
    // Return in the output field starts the run just as the OK button does.
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cboFileType, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Vector values are as often codes or levels as heights.
        (index == 1 ? units.optNone : units.optMeters)->setChecked(true);
    });
    // A zone has a meaning for UTM only, which is index 0.
    connect(cboFrom2, &QComboBox::currentIndexChanged, this,
            [this](int index) { cboZone->setVisible(index == 0); });
    connect(cboFrom, &QComboBox::currentIndexChanged, this,
            [this] { datumChanged(cboFrom, listRegionFrom, txtEllipsoidFrom); });
    connect(cboTo, &QComboBox::currentIndexChanged, this,
            [this] { datumChanged(cboTo, listRegionTo, txtEllipsoidTo); });
    connect(listRegionFrom, &QListWidget::itemDoubleClicked, this,
            [this] { showRegion(cboFrom, listRegionFrom); });
    connect(listRegionTo, &QListWidget::itemDoubleClicked, this,
            [this] { showRegion(cboTo, listRegionTo); });

    // Must come after the connections: selecting the starting datums in loadForm fills the region
    // lists through the handlers above.
    loadForm();
}

// Reads the three tables in the order they are needed and stops at the first that fails. What was
// filled before stays: without the region table the datums are listed but none is selected, and
// without the ellipsoid table the projection and zone lists stay empty.
void frmDatum::loadForm() {
    {
        // A combo box selects its first item by itself when it is filled. Blocking the signal
        // keeps that from running the file type handler, so the unit set at construction stays.
        const QSignalBlocker quiet(cboFileType);
        cboFileType->addItems({"Raster Image", "Vector File"});
        cboFileType->setCurrentIndex(0);
    }
    const std::filesystem::path folder = georefFolder();
    if (!readGeorefTable(folder / kDatumFile, 3, 2, kDatumFileMissing, tables_.datums)) return;
    int wgs84 = -1, nad27 = -1;
    {
        // Filling would otherwise call datumChanged before the region table has been read.
        const QSignalBlocker quietFrom(cboFrom);
        const QSignalBlocker quietTo(cboTo);
        // Every record is added in file order, so an item's index is its record number.
        // datumChanged and side rely on this; sorting or filtering the items would pick the wrong
        // datum.
        for (std::size_t k = 0; k < tables_.datums.records.size(); ++k) {
            const std::string& name = tables_.datums.records[k][0];
            cboFrom->addItem(QString::fromStdString(name));
            cboTo->addItem(QString::fromStdString(name));
            if (name == kWgs84) wgs84 = static_cast<int>(k);
            if (name == kNad27) nad27 = static_cast<int>(k);
        }
        // Undoes the automatic selection of the first item. Without this, a starting datum at
        // index 0 would already be current, selecting it below would send no signal, and its
        // region list would stay empty.
        cboFrom->setCurrentIndex(-1);
        cboTo->setCurrentIndex(-1);
    }
    if (!readGeorefTable(folder / kDatumRegionFile, 3, 6, kDatumRegionFileMissing, tables_.regions))
        return;
    // The signals are live again, so these calls fill the region and ellipsoid fields. A datum
    // that was not found is still -1, which leaves that side without a selection.
    cboFrom->setCurrentIndex(wgs84);
    cboTo->setCurrentIndex(nad27);
    if (!readGeorefTable(folder / kEllipsoidFile, 1, 3, kEllipsoidFileMissing, tables_.ellipsoids))
        return;
    cboFrom2->addItems({"UTM", "Latitude/Longitude"});
    cboFrom2->setCurrentIndex(0);
    // Gives 120 items in the order 1N, 1S, 2N, 2S up to 60S, so 17N is at index 32. options passes
    // on the text, not the index.
    for (int zone = 1; zone <= 60; ++zone) {
        cboZone->addItem(QString::number(zone) + "N");
        cboZone->addItem(QString::number(zone) + "S");
    }
    cboZone->setCurrentIndex(0);
}

// Serves both sides, which differ only in the widgets passed in. Clearing first means that an
// index of -1 leaves the region list and the ellipsoid empty.
void frmDatum::datumChanged(QComboBox* datums, QListWidget* regions, QLineEdit* ellipsoid) {
    regions->clear();
    ellipsoid->clear();
    const int d = datums->currentIndex();
    if (d < 0) return;
    const auto datum = static_cast<std::size_t>(d);
    for (std::size_t record : regionsOfDatum(tables_, datum)) {
        auto* item = new QListWidgetItem(QString::fromStdString(tables_.regions.records[record][1]),
                                         regions);
        // The list shows only the regions of one datum, so a row is not a record number. The item
        // carries the number itself, for side to read back.
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(record));
    }
    // Preselects the first region, so that a datum with regions has one even if the user never
    // clicks the list.
    if (regions->count() > 0) regions->setCurrentRow(0);
    ellipsoid->setText(QString::fromStdString(tables_.datums.records[datum][1]));
}

void frmDatum::showRegion(QComboBox* datums, QListWidget* regions) {
    const QListWidgetItem* item = regions->currentItem();
    if (!item) return;
    host().message(MessageIcon::None, datums->currentText().toStdString(),
                   kRegionPrefix + item->text().toStdString());
}

// A datum or region that is not selected leaves its field at the default of DatumSide.
DatumSide frmDatum::side(const QComboBox* datums, const QListWidget* regions) const {
    DatumSide s;
    if (datums->currentIndex() >= 0)
        s.datumRecord = static_cast<std::size_t>(datums->currentIndex());
    if (const QListWidgetItem* item = regions->currentItem())
        s.regionRecord = static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong());
    return s;
}

// Takes a snapshot of the widgets without checking it. The comparisons with index 1 make an empty
// projection list, at index -1, count as UTM.
DatumOptions frmDatum::options() const {
    DatumOptions o;
    o.fileType =
        cboFileType->currentIndex() == 1 ? GeoFileType::VectorFile : GeoFileType::RasterImage;
    o.inputName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.projection =
        cboFrom2->currentIndex() == 1 ? CoordinateSystem::LatLong : CoordinateSystem::UTM;
    if (cboZone->currentIndex() >= 0) o.zoneItem = cboZone->currentText().toStdString();
    o.unit = units.elevationUnitOrNone();
    // Points into this dialog, so the options must not be used after the dialog is gone.
    o.tables = &tables_;
    o.from = side(cboFrom, listRegionFrom);
    o.to = side(cboTo, listRegionTo);
    return o;
}

void frmDatum::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // The options are collected inside the callback, so each run takes the widgets as they
        // stand at that moment.
        DatumOptions o = options();
        return runDatumTransformation(o, onValidated);
    });
}

std::string frmDatum::fileFilter() const {
    return cboFileType->currentIndex() == 0 ? "|KUV Image File (*.dep)|"
                                            : "|KUV Vector File (*.vtr)|";
}

void frmDatum::OpenFile() {
    requestFile(fileFilter(), "", [this](const std::string& answer) {
        // Vector files are entered without their extension, so "roads.vtr" becomes "roads"; a
        // raster name keeps its ".dep".
        const std::string name =
            cboFileType->currentIndex() == 1 ? withoutLastFour(answer) : answer;
        // The answer is a byte string in the local encoding, so it is converted as such; reading
        // it as UTF-8 could garble names with accented letters.
        txtDEM->setText(QString::fromLocal8Bit(name.c_str()));
    });
}

}  // namespace kuv::gui
