/*
 * Runs the rectification dialog around one table of ground control points that the view, the fit
 * and the final run share. A small table model translates between view cells and that table, while
 * the dialog loads, clears and fits it and hands its address to runRectification. Code that
 * changes the table outside the model has to be followed by refreshTable(), which resets the view
 * and rewrites the RMSE box. The last fit is kept in fit_ so that the equation report can be
 * written from it.
 */
#include "georeferencing/frmRectify.h"

#include <QAbstractTableModel>
#include <QHeaderView>

#include "dialogs/app_context.h"
#include "dialogs/file_dialog_rules.h"
#include "host/host.h"
#include "raster/image_names.h"

namespace kuv::gui {

// The GCP table as the view shows it: a use column of check boxes, the four
// coordinates (edited one cell at a time) and the read-only residual.
class GcpTableModel : public QAbstractTableModel {
  public:
    // The model keeps a reference and no copy, so the table must stay in place for as long as the
    // model is used.
    explicit GcpTableModel(GcpTable& table, QObject* parent)
        : QAbstractTableModel(parent), table_(table) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent would be a cell, and cells of a flat table have no children.
        return parent.isValid() ? 0 : table_.gcpCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 6;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int r = index.row(), c = index.column();
        if (c == 0) {
            if (role == Qt::CheckStateRole) return table_.row(r).used ? Qt::Checked : Qt::Unchecked;
            // The use column has no text, so the roles other than the check state get an empty
            // value.
            return {};
        }
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        if (c == 5) return QString::fromStdString(table_.row(r).residual);
        // View columns 1 to 4 are the table's values 0 to 3, hence c - 1. The edit role gets the
        // same text as the display role, so an editor opens with what the cell shows.
        return QString::fromStdString(table_.valueText(r, c - 1));
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const int r = index.row(), c = index.column();
        if (c == 0 && role == Qt::CheckStateRole) {
            const bool used = value.toInt() == Qt::Checked;
            // The table is switched by toggling, so the comparison keeps a request for the state
            // it already has from flipping the row.
            if (used != table_.row(r).used) table_.toggleUsed(r);
            emit dataChanged(index, index);
            return true;
        }
        if (c >= 1 && c <= 4 && role == Qt::EditRole) {
            // When the table refuses the text, false goes back to the view and no change is
            // announced.
            if (!table_.setValue(r, c - 1, value.toString().toStdString())) return false;
            emit dataChanged(index, index);
            return true;
        }
        return false;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The residual, column 5, gets neither extra flag, so it can be selected but not edited.
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
        if (index.column() >= 1 && index.column() <= 4) f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        // The headings are shifted by one in the same way as the values; the use column falls
        // through to an empty heading.
        if (section >= 1 && section <= 4) return QString(kGcpHeadings[section - 1]);
        if (section == 5) return QString("Residual");
        return QString();
    }

    // Rows, values and residuals may have changed behind the model, so the view is told to read
    // everything again. A reset also drops the view's current cell and selection, which is why
    // openGcpFile() sets the current row after it.
    void refresh() {
        beginResetModel();
        endResetModel();
    }

  private:
    GcpTable& table_;
};

namespace {

// Twelve rows at this pitch take 12 x 247 = 2964 twips.
constexpr int kRowPitchTwips = 247;
constexpr int kVisibleRows = 12;
// The equation report: half the report window's width and its height / 1.5.
constexpr ReportSize kEquationReportSize{4995, 4430};

}  // namespace

frmRectify::frmRectify() : ToolDialog("frmRectify", "Rectification", 8310, 7035) {
    Frame1 = place(new QGroupBox("Input:", this), "Frame1", 120, 60, 4080, 1260);
    Label1 = place(new QLabel("File Type:", Frame1), "Label1", 120, 330, 1200, 255);
    cboFileType = place(new QComboBox(Frame1), "cboFileType", 1380, 300, 2580, 315);
    Label2 = place(new QLabel("File Name:", Frame1), "Label2", 120, 750, 1200, 255);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 1380, 720, 2160, 315);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 3570, 720, 390, 315);

    Frame4 = place(new QGroupBox(this), "Frame4", 120, 1380, 4080, 720);
    Label3 = place(new QLabel("Transormation Type:", Frame4), "Label3", 120, 270, 1620, 255);
    cboPoly = place(new QComboBox(Frame4), "cboPoly", 1740, 240, 2220, 315);

    Frame2 = place(new QGroupBox("Output:", this), "Frame2", 4320, 60, 3870, 2040);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 300, 3630, 315);
    Label8 = place(new QLabel("Desired Grid Resolution (approx.) :", Frame2), "Label8", 120, 750,
                   2580, 255);
    txtGridRes = place(new QLineEdit(Frame2), "txtGridRes", 2700, 720, 780, 315);
    Label9 = place(new QLabel("m", Frame2), "Label9", 3510, 750, 240, 255);
    Label10 = place(new QLabel("Background Value:", Frame2), "Label10", 120, 1170, 2400, 255);
    txtBackValue = place(new QLineEdit("0", Frame2), "txtBackValue", 2700, 1140, 1050, 315);
    Label11 = place(new QLabel("Resampling Method:", Frame2), "Label11", 120, 1590, 1740, 255);
    cboInterpolation = place(new QComboBox(Frame2), "cboInterpolation", 1860, 1560, 1890, 315);

    Frame3 = place(new QGroupBox(this), "Frame3", 120, 2160, 8070, 4020);
    // The height, 300 + 2964 + 60 = 3324 twips, is provisional: the constructor resizes the table
    // once the heading and row sizes are known.
    tblGCP = place(new QTableView(Frame3), "tblGCP", 120, 180, 6060,
                   300 + kVisibleRows * kRowPitchTwips + 60);
    cmdOpenGCP =
        place(new QPushButton("Open GCP File", Frame3), "cmdOpenGCP", 6300, 180, 1650, 390);
    cmdClearGCP = place(new QPushButton("Clear", Frame3), "cmdClearGCP", 6300, 660, 1650, 390);
    cmdRMS = place(new QPushButton("Calculate RMSE", Frame3), "cmdRMS", 6300, 1140, 1650, 390);
    cmdViewEq = place(new QPushButton("View Equation", Frame3), "cmdViewEq", 6300, 1620, 1650, 390);
    Label12 = place(new QLabel("RMSE:", Frame3), "Label12", 6300, 2160, 1650, 255);
    txtRMS = place(new QLineEdit(Frame3), "txtRMS", 6300, 2430, 1650, 315);
    Check13 = place(
        new QCheckBox("Use iterative method to solve equations (slower but more accurate)", Frame3),
        "Check13", 120, 3630, 7800, 285);

    const OkCancel buttons = placeOkCancel({2700, 6300, 1215, 390}, "cmdExit",
                                           {4200, 6300, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // The lists are filled before the signals are connected, so no handler runs here. The first
    // file type is the raster, which fits the raster controls being visible from the start.
    // polynomialType() and options() depend on the order of these items.
    cboFileType->addItems({"Raster Image", "Vector File"});
    cboPoly->addItems(
        {"Affine Transformation", "Second-order Polynomial", "Third-order Polynomial"});
    cboInterpolation->addItems({"Nearest Neighbor", "Bilinear"});
    cboInterpolation->setCurrentIndex(1);
    for (QLineEdit* box : {txtGridRes, txtBackValue, txtRMS}) box->setAlignment(Qt::AlignRight);
    txtRMS->setReadOnly(true);

    // The dialog is the model's parent and deletes it; the model works directly on the dialog's
    // table_.
    model_ = new GcpTableModel(table_, this);
    tblGCP->setModel(model_);
    QFont tableFont = tblGCP->font();
    tableFont.setPointSizeF(9.75);
    tblGCP->setFont(tableFont);
    tblGCP->verticalHeader()->hide();
    tblGCP->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum is brought to the row pitch as well, so that a larger minimum from the style
    // cannot stand in the way of the default size set next.
    tblGCP->verticalHeader()->setMinimumSectionSize(twips(kRowPitchTwips));
    tblGCP->verticalHeader()->setDefaultSectionSize(twips(kRowPitchTwips));
    tblGCP->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblGCP->setSelectionMode(QAbstractItemView::SingleSelection);
    tblGCP->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    tblGCP->setColumnWidth(0, twips(300));
    // The columns add up to 300 + 5 x 1080 = 5700 twips of the table's 6060, which leaves 360 for
    // the scroll bar and the frame.
    for (int c = 1; c <= 5; ++c) tblGCP->setColumnWidth(c, twips(1080));
    // Exactly twelve rows in view: the height is the heading, twelve rows at
    // the row pitch and the frame, whatever the heading's font needs.
    tblGCP->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With this bar permanently shown and the horizontal one off, the space for cells does not
    // change with the number of rows.
    tblGCP->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tblGCP->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tblGCP->resize(tblGCP->width(),
                   tblGCP->horizontalHeader()->sizeHint().height() +
                       kVisibleRows * tblGCP->verticalHeader()->defaultSectionSize() +
                       2 * tblGCP->frameWidth());

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    openOnDoubleClick(txtDEM, [this] { OpenFile(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cboFileType, &QComboBox::currentIndexChanged, this, [this](int index) {
        const bool raster = index == 0;
        txtGridRes->setVisible(raster);
        txtBackValue->setVisible(raster);
        cboInterpolation->setVisible(raster);
    });
    connect(cmdOpenGCP, &QPushButton::clicked, this, [this] {
        requestFile("|Text File (*.txt)|", "",
                    [this](const std::string& answer) { openGcpFile(answer); });
    });
    connect(cmdClearGCP, &QPushButton::clicked, this, [this] {
        // Clearing changes the table without going through the model, so the view and the RMSE box
        // have to be refreshed.
        table_.clear();
        refreshTable();
    });
    connect(cmdRMS, &QPushButton::clicked, this, [this] { calculateRMSE(); });
    connect(cmdViewEq, &QPushButton::clicked, this, [this] { viewEquation(); });
}

PolynomialType frmRectify::polynomialType() const {
    switch (cboPoly->currentIndex()) {
        case 1:
            return PolynomialType::SecondOrder;
        case 2:
            return PolynomialType::ThirdOrder;
        // Covers index 0 and also a list without a selection.
        default:
            return PolynomialType::Affine;
    }
}

// Expects the table to be up to date already: it shows the stored residuals and RMSE text and
// calculates nothing.
void frmRectify::refreshTable() {
    model_->refresh();
    txtRMS->setText(QString::fromStdString(table_.rmseText()));
}

void frmRectify::openGcpFile(const std::string& name) {
    if (name.empty()) return;
    // A failed load returns before the refresh, so the view is not reset and the current row
    // stays.
    if (!table_.loadGcpFile(resolveName(name, ".txt"))) return;
    refreshTable();
    // The first row current, the view at the top.
    if (table_.gcpCount() > 0) tblGCP->setCurrentIndex(model_->index(0, 1));
}

bool frmRectify::calculateRMSE() {
    // The fit writes its results into table_ and fit_. The refresh follows on failure too, so the
    // view shows the table as the fit left it.
    const bool ok = fitTable(table_, polynomialType(), Check13->isChecked(), true, fit_);
    refreshTable();
    return ok;
}

void frmRectify::viewEquation() {
    // Fits again before reporting, so the equation belongs to the points, the type and the method
    // now chosen and not to an earlier fit.
    if (!calculateRMSE()) return;
    host().showReport("Rectification", equationReportText(table_, fit_, table_.rmseText()),
                      kEquationReportSize);
}

RectifyOptions frmRectify::options() {
    RectifyOptions o;
    o.fileType =
        cboFileType->currentIndex() == 1 ? GeoFileType::VectorFile : GeoFileType::RasterImage;
    o.inputName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.gridResolution = textOf(txtGridRes);
    o.backgroundValue = textOf(txtBackValue);
    o.type = polynomialType();
    o.resampling =
        cboInterpolation->currentIndex() == 0 ? Resampling::NearestNeighbor : Resampling::Bilinear;
    o.iterative = Check13->isChecked();
    // A pointer to the dialog's own table, not a copy: the options must not be used after the
    // dialog is gone, and changes made through them reach the view at the next refresh.
    o.table = &table_;
    return o;
}

void frmRectify::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        RectifyOptions o = options();
        const bool written = runRectification(o, onValidated);
        // The run may have changed the table, so it is shown again, but not when the dialog is
        // already unloading. The result is kept in a variable because the refresh comes between
        // the run and the return.
        if (!unloading()) refreshTable();
        return written;
    });
}

std::string frmRectify::fileFilter() const {
    return cboFileType->currentIndex() == 0 ? "|KUV Image File (*.dep)|"
                                            : "|KUV Vector File (*.vtr)|";
}

void frmRectify::OpenFile() {
    requestFile(fileFilter(), "", [this](const std::string& answer) {
        // A vector name loses its four-character ".vtr", so "roads.vtr" becomes "roads"; a raster
        // name is taken as it is.
        const std::string name =
            cboFileType->currentIndex() == 1 ? withoutLastFour(answer) : answer;
        txtDEM->setText(QString::fromLocal8Bit(name.c_str()));
    });
}

}  // namespace kuv::gui
