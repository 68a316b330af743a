/*
 * Lets the user edit the vector layers of one image window on a private copy of its nine parallel
 * lists, where index k means the same layer in each list. Picking a row runs showLayer, which
 * fills the boxes from the copy, and the boxes' handlers store edits through entry() at the
 * selected row. Nothing reaches the window's lists until writeBack, called from Apply, from OK
 * after a change, or from Enter in a text box. The target is held by a guarded pointer and its
 * layers are compared first, since the window can close or change while the dialog is open.
 */
#include "display/frmVecProperties.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"
#include "dialogs/frmDialog.h"
#include "display/frmCoord.h"
#include "display/frmPic.h"
#include "display/overlay_layers.h"
#include "host/host.h"

namespace kuv::gui {

namespace {

constexpr const char* kFormName = "frmVecProperties";

// Both slash kinds count as separators, so paths written either way are split alike. The result is
// npos for a bare name.
std::size_t lastSeparator(const std::string& s) {
    return s.find_last_of("/\\");
}

bool hasSeparator(const std::string& s) {
    return lastSeparator(s) != std::string::npos;
}

// The nine lists of a window state, in the order they are written back.
std::vector<std::vector<std::string>*> nineLists(ImageWindowState& st) {
    return {&st.listVecOverlay, &st.listPalette,   &st.listLineWidth,
            &st.listVisible,    &st.listPointSize, &st.listFill,
            &st.listLegName,    &st.listLegClr,    &st.listVecType};
}

}  // namespace

// Drops the folder and then the last four characters, whatever they are: "maps/geo.plt" becomes
// "geo". A name shorter than four characters is kept whole. The folder is lost here, so the result
// must not be stored back merely because it was shown.
std::string paletteShownName(const std::string& entry) {
    const std::size_t sep = lastSeparator(entry);
    std::string name = sep == std::string::npos ? entry : entry.substr(sep + 1);
    if (name.size() >= 4) name.resize(name.size() - 4);
    return name;
}

// The counterpart of paletteShownName for typed text. A bare "geo" becomes geo.plt in the palettes
// folder under the program folder, while text with a separator is taken as it is, without an
// extension being added.
std::string paletteEntryFromText(const std::string& text) {
    if (hasSeparator(text)) return text;
    return (host().programFolder() / "palettes" / (text + ".plt")).string();
}

std::string layerDisplayName(const std::string& vectorPath) {
    const std::size_t sep = lastSeparator(vectorPath);
    const std::string file = sep == std::string::npos ? vectorPath : vectorPath.substr(sep + 1);
    // The first six characters of the list item are cut off, so overlayListItem must return at
    // least six for a visible layer; substr throws on a shorter string.
    std::string name = overlayListItem(vectorPath, "true", host().workingDirectory()).substr(6);
    // A file name too short to lose an extension is shown whole.
    if (file.size() < 4 && name.empty()) return file;
    return name;
}

TriangleButton::TriangleButton(bool up, QWidget* parent) : QAbstractButton(parent), up_(up) {}

// The triangle spans 20 to 80 percent of the height, and half its base is 45 percent of the
// smaller side, so it stays inside the button. For a button 24 wide and 17 high, top is 3.4,
// bottom 13.6 and half 7.65 around the middle at 12. It is blue while held down.
void TriangleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = isDown() ? QColor(0, 0, 255) : QColor(0, 0, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double w = width(), h = height();
    const double mx = w / 2.0, top = h * 0.2, bottom = h * 0.8, half = std::min(w, h) * 0.45;
    QPolygonF tri;
    if (up_)
        tri << QPointF(mx, top) << QPointF(mx + half, bottom) << QPointF(mx - half, bottom);
    else
        tri << QPointF(mx - half, top) << QPointF(mx + half, top) << QPointF(mx, bottom);
    p.drawPolygon(tri);
}

// The signals are connected last, after the boxes and the layer list are filled, so the initial
// values do not run the handlers and do not count as edits.
frmVecProperties::frmVecProperties(frmPic& w)
    : ToolDialog(kFormName, kCaption, 3810, 4410), target_(&w) {
    Label1 = place(new QLabel("Vector File:", this), "Label1", 120, 120, 2175, 255);
    listVec = place(new QListWidget(this), "listVec", 120, 360, 3135, 1620);
    cmdUp = place(new TriangleButton(true, this), "cmdUp", 3345, 840, 360, 255);
    cmdUp->setToolTip("Down One");
    cmdDown = place(new TriangleButton(false, this), "cmdDown", 3345, 1200, 360, 255);
    cmdDown->setToolTip("Up One");
    chkVisible =
        place(new QCheckBox("Vector Layer Visible", this), "chkVisible", 120, 2040, 1815, 255);
    chkFill = place(new QCheckBox("Fill Polygons", this), "chkFill", 2040, 2040, 1455, 255);
    Label6 = place(new QLabel("Line Width:", this), "Label6", 120, 2430, 975, 255);
    cboLineWidth = place(new QComboBox(this), "cboLineWidth", 1080, 2400, 855, 315);
    Label7 = place(new QLabel("Point Size:", this), "Label7", 2040, 2460, 855, 195);
    cboPointSize = place(new QComboBox(this), "cboPointSize", 2880, 2400, 735, 315);
    for (QComboBox* c : {cboLineWidth, cboPointSize}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    cboLineWidth->addItems({"use values", "1", "2", "3", "4", "5"});
    cboPointSize->addItems({"0.5", "1", "2", "3", "4"});
    cboLineWidth->setCurrentIndex(1);
    cboPointSize->setCurrentIndex(1);
    Label2 = place(new QLabel("Palette File:", this), "Label2", 120, 2760, 1455, 255);
    txtPalette = place(new QLineEdit(this), "txtPalette", 120, 3000, 3135, 285);
    cmdPalette = place(new QPushButton("...", this), "cmdPalette", 3360, 3000, 300, 255);
    Label3 = place(new QLabel("Legend Entry Name:", this), "Label3", 120, 3495, 1575, 255);
    txtLeg = place(new QLineEdit(this), "txtLeg", 1680, 3480, 1575, 285);
    cmdOK = place(new QPushButton("OK", this), "cmdOK", 158, 3960, 1095, 315);
    cmdApply = place(new QPushButton("Apply", this), "cmdApply", 1358, 3960, 1095, 315);
    cmdCancel = place(new QPushButton("Cancel", this), "cmdCancel", 2558, 3960, 1095, 315);
    cmdApply->setEnabled(false);
    // An auto-default button in a dialog can be pressed by Enter. Here Enter in the two text boxes
    // has its own meaning, given in eventFilter.
    for (QPushButton* b : {cmdOK, cmdApply, cmdCancel, cmdPalette}) b->setAutoDefault(false);
    txtPalette->installEventFilter(this);
    txtLeg->installEventFilter(this);

    // The working copy of the window's layers.
    const ImageWindowState& st = w.state();
    for (auto [from, to] : {std::pair{&st.listVecOverlay, &copy_.listVecOverlay},
                            {&st.listPalette, &copy_.listPalette},
                            {&st.listLineWidth, &copy_.listLineWidth},
                            {&st.listVisible, &copy_.listVisible},
                            {&st.listPointSize, &copy_.listPointSize},
                            {&st.listFill, &copy_.listFill},
                            {&st.listLegName, &copy_.listLegName},
                            {&st.listLegClr, &copy_.listLegClr},
                            {&st.listVecType, &copy_.listVecType}})
        *to = *from;
    // Every list holds one entry per layer, so that no edit reads past an end.
    const std::size_t n = layerCount(copy_);
    // Short lists are padded with empty strings and long ones cut: with three layers and two line
    // widths, the third width becomes empty.
    for (std::vector<std::string>* list : nineLists(copy_)) list->resize(n);
    for (std::size_t j = 0; j < n; ++j)
        listVec->addItem(fromBytes(layerDisplayName(copy_.listVecOverlay[j])));

    connect(listVec, &QListWidget::currentRowChanged, this, [this](int k) { showLayer(k); });
    // toggled also fires when showLayer sets the box to another state. The list has already moved
    // to the new row by then, so entry() writes to the layer being shown and not to the one just
    // left.
    connect(chkVisible, &QCheckBox::toggled, this, [this](bool on) {
        entry(copy_.listVisible) = on ? "true" : "false";
        setChanged(true);
    });
    connect(chkFill, &QCheckBox::toggled, this, [this](bool on) {
        entry(copy_.listFill) = on ? "true" : "false";
        setChanged(true);
    });
    // Picked or typed, a width or size goes into the copy and counts as a change.
    connect(cboLineWidth, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        // currentTextChanged also fires when showLayer sets the text, and filling_ keeps that from
        // counting as an edit.
        if (filling_) return;
        entry(copy_.listLineWidth) = toBytes(t);
        setChanged(true);
    });
    connect(cboPointSize, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (filling_) return;
        entry(copy_.listPointSize) = toBytes(t);
        setChanged(true);
    });
    // textEdited fires for the user's typing but not for setText. With textChanged, showing a
    // layer would replace its stored palette path by one rebuilt from the shortened name.
    connect(txtPalette, &QLineEdit::textEdited, this, [this](const QString& t) {
        entry(copy_.listPalette) = paletteEntryFromText(toBytes(t));
        setChanged(true);
    });
    // The legend name follows the typing, so OK and a change of layer keep it.
    connect(txtLeg, &QLineEdit::textEdited, this, [this](const QString& t) {
        entry(copy_.listLegName) = toBytes(t);
        setChanged(true);
    });
    connect(cmdUp, &QAbstractButton::clicked, this, [this] { reorder(-1); });
    connect(cmdDown, &QAbstractButton::clicked, this, [this] { reorder(+1); });
    connect(cmdPalette, &QPushButton::clicked, this, [this] { openPalette(); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { apply(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { ok(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
}

// Returns null after a message when the window has no layers, so the caller must check the result.
// A layer number outside the list selects the first one.
frmVecProperties* frmVecProperties::openFor(frmPic& w, int layer) {
    const int n = static_cast<int>(layerCount(w.state()));
    if (n == 0) {
        host().message(MessageIcon::Exclamation, "KUV", kNoLayers);
        return nullptr;
    }
    auto* d = new frmVecProperties(w);
    const int start = layer >= 0 && layer < n ? layer : 0;
    d->listVec->setCurrentRow(start);
    // Shown also when the list already stood on that row.
    d->showLayer(start);
    // Showing the first layer may have toggled a check box and so marked a change. Clearing the
    // mark has to come after showLayer.
    d->setChanged(false);
    return d;
}

// With no current row the list gives -1, which is read here as the first layer.
int frmVecProperties::selectedLayer() const {
    return std::max(0, listVec->currentRow());
}

// The place in one of the copy's lists where the selected layer's value is stored. The list grows
// if it is too short, and the reference holds only until that list is next resized.
std::string& frmVecProperties::entry(std::vector<std::string>& list) {
    const std::size_t k = static_cast<std::size_t>(selectedLayer());
    if (k >= list.size()) list.resize(k + 1);
    return list[k];
}

void frmVecProperties::showLayer(int k) {
    if (k < 0) k = 0;
    if (static_cast<std::size_t>(k) >= layerCount(copy_)) return;
    // A check box whose state changes stores the same value back and counts
    // as a change; the other boxes just show the layer.
    chkVisible->setChecked(copy_.listVisible[k] == "true");
    {
        // Both combo boxes emit their change signal from setCurrentText, so the flag must enclose
        // the two calls.
        filling_ = true;
        cboLineWidth->setCurrentText(fromBytes(copy_.listLineWidth[k]));
        cboPointSize->setCurrentText(fromBytes(copy_.listPointSize[k]));
        filling_ = false;
    }
    txtPalette->setText(fromBytes(paletteShownName(copy_.listPalette[k])));
    txtLeg->setText(fromBytes(copy_.listLegName[k]));
    // Fill counts as on for any text but "false" and the empty string, whereas visibility above
    // needs exactly "true".
    chkFill->setChecked(copy_.listFill[k] != "false" && !copy_.listFill[k].empty());
    if (target_)
        if (frmCoord* panel = frmCoord::loaded()) panel->layerPicked(*target_, k);
}

// Keeps the flag that ok() tests and the state of the Apply button in step, so changes should go
// through here and not set changed_ directly.
void frmVecProperties::setChanged(bool on) {
    changed_ = on;
    cmdApply->setEnabled(on);
}

void frmVecProperties::reorder(int step) {
    const int k = selectedLayer();
    const int other = k + step;
    const int n = static_cast<int>(layerCount(copy_));
    if (other >= 0 && other < n) {
        // The layer data and the row texts are exchanged before the row is selected, because
        // selecting runs showLayer on the new position. With layer 2 moved by -1, entries 1 and 2
        // change places and row 1 is then selected, so the boxes still show the moved layer. At
        // either end of the list nothing is exchanged.
        exchangeLayers(copy_, static_cast<std::size_t>(std::min(k, other)),
                       static_cast<std::size_t>(std::max(k, other)));
        QListWidgetItem* a = listVec->item(k);
        QListWidgetItem* b = listVec->item(other);
        const QString t = a->text();
        a->setText(b->text());
        b->setText(t);
        listVec->setCurrentRow(other);
    }
    setChanged(true);
}

void frmVecProperties::openPalette() {
    whichFile_ = "Palette";
    FileRequest r;
    r.requester = this;
    r.filter = "|KUV Palette File (*.plt)|";
    // Puts back the extension that paletteShownName removed, so "geo" in the box preselects
    // geo.plt.
    r.preselect = toBytes(txtPalette->text()) + ".plt";
    r.noCentre = true;
    // The file dialog answers through a callback that can outlive this dialog. The guarded pointer
    // makes a late answer do nothing.
    QPointer<frmVecProperties> self = this;
    r.onResult = [self](const std::string& name) {
        if (self) self->takePalette(name);
    };
    // Marked as changed on opening already; takePalette does not mark it again.
    setChanged(true);
    if (frmDialog* d = frmDialog::request(std::move(r))) {
        QWidget* frame = frameOf(d);
        int left = twips(100);
        // The file dialog goes 100 twips right of the coordinate panel, or 100 twips from the left
        // edge when that panel is not loaded.
        if (frmCoord* panel = frmCoord::loaded()) {
            QWidget* pf = frameOf(panel);
            left = pf->x() + pf->width() + twips(100);
        }
        const int top = twips(5400) + twips(645) / 2 - frame->width() / 2;
        frame->move(left, std::max(0, top));
        showChild(d);
        d->initializeFileList(toBytes(txtPalette->text()) + ".plt");
    }
}

// Takes the chosen file: "geo.plt" is shown as "geo" and stored as the path in the palettes
// folder, while "D:/maps/geo.plt" is shown without its extension and stored in full. The entry is
// set explicitly because setText does not fire textEdited.
void frmVecProperties::takePalette(const std::string& name) {
    std::string shown = name;
    if (shown.size() >= 4) shown.resize(shown.size() - 4);
    txtPalette->setText(fromBytes(shown));
    entry(copy_.listPalette) = hasSeparator(name) ? name : paletteEntryFromText(shown);
}

// Writes the nine lists of the copy over those of the window and returns true, or shows a message,
// writes nothing and returns false when the window is gone or its layers differ.
bool frmVecProperties::writeBack() {
    frmPic* w = target_.data();
    bool same = w != nullptr;
    if (same) {
        // The window must still hold the copy's layers, in any order.
        std::vector<std::string> mine = copy_.listVecOverlay;
        std::vector<std::string> theirs = w->state().listVecOverlay;
        // Sorting copies of both lists makes the comparison ignore order, so a reordered copy
        // still passes, while a layer added, removed or present a different number of times does
        // not.
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
        same = mine == theirs;
    }
    if (!same) {
        host().message(MessageIcon::Exclamation, "KUV", kLayersChanged);
        return false;
    }
    ImageWindowState& st = w->state();
    // Both calls give the lists in the same order, so index i names the same list on both sides. A
    // list added to nineLists also needs its pair in the constructor, or an empty copy would
    // overwrite the window's values.
    const std::vector<std::vector<std::string>*> from = nineLists(copy_);
    const std::vector<std::vector<std::string>*> to = nineLists(st);
    for (std::size_t i = 0; i < from.size(); ++i) *to[i] = *from[i];
    // Called once all nine lists are in place, so it does not meet a mix of old and new entries.
    w->chgPalette();
    return true;
}

void frmVecProperties::apply() {
    entry(copy_.listLegName) = toBytes(txtLeg->text());
    writeBack();
    setChanged(false);
}

// Without a change since the last Apply the window is left untouched. The dialog closes in either
// case.
void frmVecProperties::ok() {
    if (changed_) writeBack();
    unload();
}

bool frmVecProperties::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if ((watched == txtLeg || watched == txtPalette) && t == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == txtLeg) {
                // Enter in the legend box works as Apply. In the palette box it writes back too
                // but leaves the change mark set, so Apply stays enabled and OK writes again.
                apply();
            } else {
                writeBack();
                setChanged(true);
            }
            // The key is consumed here, so the text box does not handle it as well.
            return true;
        }
    }
    // Selection waits until the box has dealt with the focus event itself.
    if (watched == txtPalette && t == QEvent::FocusIn)
        QTimer::singleShot(0, txtPalette, &QLineEdit::selectAll);
    if (watched == txtPalette && t == QEvent::MouseButtonDblClick) {
        openPalette();
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
