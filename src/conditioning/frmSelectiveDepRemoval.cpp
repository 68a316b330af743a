/*
 * Runs depression removal in two stages around a table the user can edit by filter and sort. The
 * first stage fills state_.table, which the grid shows; updateFilters and sortRows change that
 * same table, and the second stage hands it on to be written. The caption of cmdOK and
 * state_.tableReady together tell which stage comes next, so they must change in step. Actions on
 * the table do nothing while a stage is running.
 */
#include "conditioning/frmSelectiveDepRemoval.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include "dialogs/child_windows.h"
#include "raster/message_texts.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace {

constexpr const char* kCaption = "Selective Depression Removal";
// Besides being shown, this caption marks the stage: selectiveFill compares the button text with
// it.
constexpr const char* kContinue = "Continue";
constexpr const char* kOK = "OK";
// The client area holds the vertical bar's right edge and the horizontal
// bar's bottom with 120-twip margins.
constexpr int kWidth = 12480 + 255 + 120;
constexpr int kHeight = 6660 + 255 + 120;

// filterRows passes the displayed words on as they are, so rewording an entry here also changes
// what applyFilters receives. The blank first entry stands for no choice.
const char* const kAttributes[] = {"",          "# of Cells", "Area",     "Max Depth",
                                   "Avg Depth", "Volume",     "Elevation"};
const char* const kOperators[] = {"", "<", "<=", ">", ">=", "=", "<>"};
const char* const kJoins[] = {"", "AND", "OR", "NOT"};

// A 16 × 16 transparent picture with a filled blue triangle 16 wide and 8
// high, pointing up or down.
QIcon triangleIcon(bool up) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    // y grows downward, so the upward triangle has its base at y = 12 and its tip at y = 4.
    const QPolygonF shape = up ? QPolygonF({QPointF(0, 12), QPointF(16, 12), QPointF(8, 4)})
                               : QPolygonF({QPointF(0, 4), QPointF(16, 4), QPointF(8, 12)});
    p.drawPolygon(shape);
    return QIcon(pixmap);
}

// The array arrives as a bare pointer, so count must not exceed the entries left in it. Filling an
// empty box selects its first entry, which is why the filter rows start blank.
QComboBox* comboOf(QWidget* parent, const char* const* items, int count) {
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    for (int i = 0; i < count; ++i) box->addItem(QString::fromLatin1(items[i]));
    return box;
}

// nameOf("Combo1", 3) gives "Combo1_3". Callers take c_str() of the temporary, which lives until
// the end of the statement holding the place call.
std::string nameOf(const char* base, int index) {
    return std::string(base) + "_" + std::to_string(index);
}

}  // namespace

frmSelectiveDepRemoval::frmSelectiveDepRemoval()
    : ToolDialog("frmSelectiveDepRemoval", kCaption, kWidth, kHeight) {
    Frame1 = place(new QGroupBox("Input Image:", this), "Frame1", 120, 120, 3960, 735);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 300, 3240, 300);
    cmdOpen2 = place(new QPushButton("...", Frame1), "cmdOpen2", 3420, 300, 420, 300);
    const auto open = [this] { openImageFile(txtDEM); };
    connect(cmdOpen2, &QPushButton::clicked, this, open);
    openOnDoubleClick(txtDEM, open);

    Frame2 = place(new QGroupBox("Output Image Name:", this), "Frame2", 120, 960, 3960, 735);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 300, 3720, 300);
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { selectiveFill(); });

    buildFilters();

    // The grid gets a pointer to the table, not a copy, so the table has to be changed in place
    // and the view reset afterwards.
    grid = new DepressionGrid(&state_.table, this);

    // The table tools above the grid (after it, so that they lie on top).
    cmdSortAscending = place(new QPushButton(this), "cmdSortAscending", 7200, 120, 495, 255);
    cmdSortAscending->setIcon(triangleIcon(true));
    cmdSortAscending->setToolTip("Sort Ascending");
    cmdSortDescending = place(new QPushButton(this), "cmdSortDescending", 7800, 120, 495, 255);
    cmdSortDescending->setIcon(triangleIcon(false));
    cmdSortDescending->setToolTip("Sort Descending");
    Label4 = place(new QLabel("Sort based on:", this), "Label4", 8400, 120, 1215, 255);
    // The sort box shares the array with the five filter attributes, at index 5, which filterRows
    // does not reach. Skipping the blank entry and inserting "Dep ID" in its place keeps the other
    // indices equal to those in kAttributes: "# of Cells" is 1 in both.
    Combo1[5] = place(comboOf(this, kAttributes + 1, 6), "Combo1_5", 9600, 90, 1215, 315);
    Combo1[5]->insertItem(0, "Dep ID");
    // Inserting ahead of the selected entry moves the selection along to index 1, so "Dep ID" has
    // to be selected explicitly.
    Combo1[5]->setCurrentIndex(0);
    cmdCopy = place(new QPushButton("Copy", this), "cmdCopy", 11280, 120, 855, 255);
    cmdCopy->setToolTip("Copy data to clipboard");
    connect(cmdSortAscending, &QPushButton::clicked, this, [this] { sortRows(false); });
    connect(cmdSortDescending, &QPushButton::clicked, this, [this] { sortRows(true); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] { copyTable(); });

    cmdOK = place(new QPushButton(kContinue, this), "cmdOK", 1440, 6480, 1215, 390);
    Command1 = place(new QPushButton("Cancel", this), "Command1", 2865, 6480, 1215, 390);
    connect(cmdOK, &QPushButton::clicked, this, [this] { selectiveFill(); });
    connect(Command1, &QPushButton::clicked, this, [this] { cancel(); });

    setTabOrder(txtDEM, cmdOpen2);
    setTabOrder(cmdOpen2, txtOutput);
    // joinChosen returns early while this flag is set; clearing it last lets the join boxes act
    // once all rows exist.
    loadingFilters_ = false;
}

// Lays out five filter rows, 390 apart from 600 to 2160. Rows 1 to 4 are preceded by a join box,
// so Combo2[k - 1] belongs to row k. At the start just row 0 and the first join are usable;
// joinChosen opens the rest one by one.
void frmSelectiveDepRemoval::buildFilters() {
    Frame3 = place(new QGroupBox("Filters:", this), "Frame3", 120, 1800, 3960, 3615);
    Label2 = place(new QLabel("Fill a depression if:", Frame3), "Label2", 120, 270, 3000, 255);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    for (int k = 0; k < 5; ++k) {
        const int top = 600 + k * 390;
        if (k > 0) {
            QComboBox* join = place(comboOf(Frame3, kJoins, 4), nameOf("Combo2", k - 1).c_str(),
                                    120, top, 780, 315);
            join->setEnabled(k == 1);
            Combo2[static_cast<std::size_t>(k - 1)] = join;
            // Connected after comboOf has filled the box, so adding the entries does not trigger
            // joinChosen. k is captured by value because the loop variable is gone when the signal
            // comes.
            connect(join, &QComboBox::currentIndexChanged, this, [this, k] { joinChosen(k - 1); });
        }
        QComboBox* attribute = place(comboOf(Frame3, kAttributes, 7), nameOf("Combo1", k).c_str(),
                                     945, top, 1335, 315);
        QComboBox* op =
            place(comboOf(Frame3, kOperators, 7), nameOf("Combo3", k).c_str(), 2325, top, 660, 315);
        op->setFont(bold);
        QLineEdit* value =
            place(new QLineEdit(Frame3), nameOf("txtFilterVal", k).c_str(), 3030, top, 810, 315);
        value->setAlignment(Qt::AlignRight);
        value->installEventFilter(this);
        connect(value, &QLineEdit::returnPressed, this, [this] { updateFilters(); });
        // The dialog starts with the filter "# of Cells <= 1", which matches depressions of a
        // single cell.
        if (k == 0) {
            attribute->setCurrentIndex(1);  // "# of Cells"
            op->setCurrentIndex(2);         // "<="
            value->setText("1");
        } else {
            attribute->setEnabled(false);
            op->setEnabled(false);
            value->setEnabled(false);
        }
        Combo1[static_cast<std::size_t>(k)] = attribute;
        Combo3[static_cast<std::size_t>(k)] = op;
        txtFilterVal[static_cast<std::size_t>(k)] = value;
    }
    Label3 = new QLabel(
        "Note: multiple filters are applied sequentially based on result of all previous filters.",
        Frame3);
    Label3->setWordWrap(true);
    place(Label3, "Label3", 120, 2580, 3720, 480);
    cmdUpdateFilter = place(new QPushButton("Update Fill Status", Frame3), "cmdUpdateFilter", 1920,
                            3120, 1920, 375);
    connect(cmdUpdateFilter, &QPushButton::clicked, this, [this] { updateFilters(); });
}

// Join j links row j to row j + 1. Choosing a word opens that row and the join after it; the blank
// entry closes everything behind it.
void frmSelectiveDepRemoval::joinChosen(int j) {
    if (loadingFilters_) return;
    const std::size_t next = static_cast<std::size_t>(j + 1);
    if (Combo2[static_cast<std::size_t>(j)]->currentIndex() > 0) {
        Combo1[next]->setEnabled(true);
        Combo3[next]->setEnabled(true);
        txtFilterVal[next]->setEnabled(true);
        // Row 4 is the last and Combo2 ends at index 3, so with j = 3 there is no further join to
        // open.
        if (j < 3) Combo2[next]->setEnabled(true);
        return;
    }
    // The blank join clears every later row; the boxes it blanks do not act.
    loadingFilters_ = true;
    // With j = 1 this clears rows 2, 3 and 4 and blanks joins 1 to 3. Join 1 itself stays enabled
    // so that the user can choose again, while joins 2 and 3 are disabled. The flag keeps
    // setCurrentIndex from calling back into this method for each join it changes.
    for (int m = j; m <= 3; ++m) {
        const std::size_t row = static_cast<std::size_t>(m + 1);
        Combo1[row]->setCurrentIndex(0);
        Combo1[row]->setEnabled(false);
        Combo3[row]->setCurrentIndex(0);
        Combo3[row]->setEnabled(false);
        txtFilterVal[row]->clear();
        QComboBox* join = Combo2[static_cast<std::size_t>(m)];
        join->setCurrentIndex(0);
        if (m != j) join->setEnabled(false);
    }
    loadingFilters_ = false;
}

// Reads all five rows, disabled ones included. Those come out as empty texts, since a row is blank
// until opened and joinChosen blanks it on closing.
FilterRows frmSelectiveDepRemoval::filterRows() const {
    FilterRows f;
    for (std::size_t k = 0; k < 5; ++k) {
        f.rows[k].attribute = toBytes(Combo1[k]->currentText());
        f.rows[k].op = toBytes(Combo3[k]->currentText());
        f.rows[k].value = textOf(txtFilterVal[k]);
    }
    for (std::size_t j = 0; j < 4; ++j) f.joins[j] = toBytes(Combo2[j]->currentText());
    return f;
}

SelectiveRemovalOptions frmSelectiveDepRemoval::options() const {
    SelectiveRemovalOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.filters = filterRows();
    return o;
}

// Disabling a frame disables its contents, and enabling it again leaves alone the rows that were
// disabled individually, so the filter chain survives a run. cmdOK is not in the list; it is
// handed to guardedRun.
void frmSelectiveDepRemoval::setStageControlsEnabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{Frame1, Frame2, Frame3, grid, cmdSortAscending,
                                         cmdSortDescending, Combo1[5], cmdCopy, Command1})
        w->setEnabled(enabled);
}

void frmSelectiveDepRemoval::selectiveFill() {
    if (running() || unloading()) return;
    if (cmdOK->text() == kContinue)
        firstStage();
    else if (state_.tableReady)
        secondStage();
    // "OK" without a ready table: a first stage is running.
}

void frmSelectiveDepRemoval::firstStage() {
    guardedRun(cmdOK, [this] {
        QPointer<frmSelectiveDepRemoval> self(this);
        SelectiveRemovalOptions o = options();
        bool accepted = false;
        // The callback separates refused input from a run that began: until it is called, the
        // caption and controls are untouched. From then on "OK" with tableReady still false makes
        // selectiveFill do nothing.
        const bool ready = runSelectiveFirstStage(o, state_, [&] {
            accepted = true;
            cmdOK->setText(kOK);
            setStageControlsEnabled(false);
        });
        // Without acceptance there is nothing to restore, and without self there is no dialog left
        // to restore.
        if (!self || !accepted) return;
        setStageControlsEnabled(true);
        // A stage that ended without a table goes back to "Continue" so that it can be repeated;
        // otherwise "OK" stays and the next press starts the second stage.
        if (!ready) cmdOK->setText(kContinue);
        grid->resetView();
    });
}

void frmSelectiveDepRemoval::secondStage() {
    // Read before the run, so changing the setting meanwhile does not affect this one. written is
    // also kept outside the lambda, so that unload() comes after guardedRun has returned.
    const bool keepOpen = keepDialogsOpen();
    bool written = false;
    guardedRun(cmdOK, [&] {
        SelectiveRemovalOptions o = options();
        setStageControlsEnabled(false);
        written = runSelectiveSecondStage(o, state_);
        setStageControlsEnabled(true);
    });
    // A failed write keeps the dialog and its table, so nothing is lost.
    if (written && !keepOpen) unload();
}

// With a table ready, the first press steps back to the first stage and a second one closes the
// dialog. The caption is reset along with tableReady; left at "OK", the button would no longer do
// anything.
void frmSelectiveDepRemoval::cancel() {
    if (running()) return;
    if (state_.tableReady) {
        state_.tableReady = false;
        cmdOK->setText(kContinue);
        return;
    }
    unload();
}

void frmSelectiveDepRemoval::updateFilters() {
    if (running()) return;
    // An unusable filter value is reported through the callback, and the grid is reset just when
    // applyFilters reports completion.
    const bool complete = applyFilters(filterRows(), state_.table, state_.minDepId, state_.maxDepId,
                                       [] { refuse(kTitleError, kInvalidFilterValue); });
    if (complete) grid->resetView();
}

void frmSelectiveDepRemoval::sortRows(bool descending) {
    if (running()) return;
    // The box index itself selects the sort column, 0 being "Dep ID", so the order of its entries
    // matters.
    sortTable(state_.table, Combo1[5]->currentIndex(), descending);
    grid->resetView(true);
}

void frmSelectiveDepRemoval::copyTable() {
    if (running()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The text is made from the table and not from the grid's selection, so all of it is copied;
    // selectAll afterwards marks the grid to match.
    clipboard->setText(fromBytes(depressionTableText(state_.table)));
    grid->selectAll();
}

bool frmSelectiveDepRemoval::eventFilter(QObject* watched, QEvent* event) {
    // A running stage keeps its dialog: closing waits for its end.
    if (event->type() == QEvent::Close && running()) {
        // ignore() tells Qt that the close is refused, and returning true stops the event from
        // being handled further.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        for (QLineEdit* box : txtFilterVal) {
            // Selecting is put off to the event loop because the box has yet to handle the focus
            // and any click that caused it, which would undo the selection.
            if (box == watched) QTimer::singleShot(0, box, &QLineEdit::selectAll);
        }
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
