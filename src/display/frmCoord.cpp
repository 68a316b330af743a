/*
 * Builds the tool panel that shows and edits the display settings of whichever image window is
 * active. Handlers take ImageWindows::active(), copy a control's value into that window's
 * ImageWindowState and then have the window redraw itself; showWindowState goes the other way and
 * fills the controls with the check boxes' signals blocked, so that nothing is written back. File
 * dialogs answer later through callbacks that hold the window by QPointer and drop the answer once
 * it is gone. The vector legend has six slots, slot index k standing for layer first_ + k.
 * connectAttributesPanel installs the hooks by which other code reaches the panel; they look it up
 * at each call, so they outlive any one panel.
 */
#include "display/frmCoord.h"

#include "display/frmDisplayVec.h"
#include "display/frmVecProperties.h"
#include "display/overlay_layers.h"

#include <algorithm>
#include <filesystem>

#include <QEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/file_dialog_rules.h"
#include "dialogs/form_style.h"
#include "dialogs/frmDialog.h"
#include "display/display_hooks.h"
#include "display/display_numbers.h"
#include "display/frmNewImage.h"
#include "display/frmPic.h"
#include "display/hillshade.h"
#include "display/legend_bitmap.h"
#include "host/host.h"
#include "raster/message_texts.h"
#include "raster/tool_input.h"
#include "settings/settings_file.h"

namespace kuv::gui {

namespace {

// Serves both as the dialog's form name and as the key under which loadPanel and loaded look up
// the one instance, so the two uses must stay the same string.
constexpr const char* kFormName = "frmCoord";
constexpr const char* kSettingsNotWritten =
    "KUV_settings could not be written. Please ensure that the KUV system files are not "
    "'read-only'.";

// A hand of the pan button: the palm with four fingers, open or closed.
QIcon handIcon(bool closed) {
    // Drawn on a transparent 25 by 25 pixmap, fingers first and palm last, so that the palm covers
    // the fingers' lower ends. Open fingers start at y 2 and stand out above the palm at y 11;
    // closed ones start at y 9, so just their tips show.
    QPixmap pm(25, 25);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(QColor(255, 224, 189));
    const int fingerTop = closed ? 9 : 2;
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(6 + 3.4 * i, fingerTop, 3.2, 12), 1.5, 1.5);
    if (!closed) p.drawRoundedRect(QRectF(2, 10, 5, 9), 2, 2);  // the thumb aside
    p.drawRoundedRect(QRectF(5.5, 11, 14.5, 11), 4, 4);
    return QIcon(pm);
}

}  // namespace

// The filled background makes the background role visible, which the panel switches between Button
// and Highlight. Mouse tracking delivers moves without a pressed button too, so knobMove also runs
// while the pointer merely hovers.
ContrastKnob::ContrastKnob(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setMouseTracking(true);
}

// The three mouse handlers just forward to callbacks that the panel sets; each is tested first, so
// a knob without callbacks ignores the mouse.
void ContrastKnob::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pressed) pressed();
}

// The position is relative to the knob itself and is turned from pixels into twips at 15 to the
// pixel: 4 pixels in gives 60. Since knobMove adds this to the knob's left edge, the edge follows
// the pointer.
void ContrastKnob::mouseMoveEvent(QMouseEvent* e) {
    if (moved) moved(static_cast<int>(e->position().x() * 15.0));
}

void ContrastKnob::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && released) released();
}

// Creates the controls at fixed twips positions, then registers help texts and event filters, then
// connects the signals, and last applies the settings. The check boxes are not set here, so no
// handler that redraws a window runs during construction.
frmCoord::frmCoord() : ToolDialog(kFormName, "Image Attributes", 3240, 7920) {
    Label7 = place(new QLabel("NAME", this), "Label7", 120, 60, 1650, 255);
    {
        QPalette pal = Label7->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 192));
        Label7->setPalette(pal);
    }
    Label1 = place(new QLabel("X: ", this), "Label1", 120, 390, 1530, 195);
    Label3 = place(new QLabel("Y:", this), "Label3", 120, 645, 1530, 195);
    Label6 = place(new QLabel("Z: ", this), "Label6", 120, 885, 1530, 195);
    {
        QFont f = Label6->font();
        f.setBold(true);
        Label6->setFont(f);
    }
    Label2 = place(new QLabel("Row: ", this), "Label2", 120, 1170, 1530, 195);
    Label4 = place(new QLabel("Col: ", this), "Label4", 120, 1425, 1530, 195);
    Label5 = place(new QLabel("Scale: ", this), "Label5", 120, 1680, 1530, 195);
    txtMinVal = place(new QLineEdit(this), "txtMinVal", 165, 2040, 1335, 285);
    Label10 = place(new QLabel("Minimum Z Value", this), "Label10", 165, 2355, 1335, 195);
    txtMaxVal = place(new QLineEdit(this), "txtMaxVal", 157, 2640, 1335, 285);
    Label9 = place(new QLabel("Maximum Z Value", this), "Label9", 150, 2955, 1335, 195);
    txtPalette = place(new QLineEdit("palette file", this), "txtPalette", 157, 3240, 990, 285);
    for (QLineEdit* box : {txtMinVal, txtMaxVal, txtPalette}) box->setAlignment(Qt::AlignRight);
    cmdPalette = place(new QPushButton("...", this), "cmdPalette", 1200, 3240, 300, 255);
    chkAutoscale =
        place(new QCheckBox("Scale Palette", this), "chkAutoscale", 157, 3705, 1335, 200);
    chkEqualize = place(new QCheckBox("Histo. Equal.", this), "chkEqualize", 157, 3960, 1335, 200);
    chkHillshade = place(new QCheckBox("Hillshading", this), "chkHillshade", 157, 4200, 1215, 195);
    // The track on which the contrast knob slides. knobMove and knobUp work with the same
    // kTrackLeft and kTrackWidth, so the drawn track and the computed contrast agree.
    Shape1 = place(new QFrame(this), "Shape1", kTrackLeft, 4440, kTrackWidth, 135);
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setAutoFillBackground(true);
    {
        // The track is filled with the panel's text colour and framed in the mid tone, both taken
        // from the panel's palette rather than fixed.
        QPalette pal = Shape1->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::WindowText));
        pal.setColor(QPalette::WindowText, palette().color(QPalette::Mid));
        Shape1->setPalette(pal);
    }
    Picture1 = place(new ContrastKnob(this), "Picture1", 840, 4440, kKnobWidth, 135);
    Picture1->setToolTip("Change hillshading contrast");
    Picture1->setBackgroundRole(QPalette::Button);
    cmdRefresh = place(new QPushButton("Refresh Image", this), "cmdRefresh", 157, 4680, 1335, 255);
    cmdRefresh->setToolTip("refresh image");

    cmdOverlayVec =
        place(new QPushButton("Vector Overlay", this), "cmdOverlayVec", 157, 5055, 1335, 255);
    cmdOverlayVec->setToolTip("Overlay a vector on the image");
    cmdRemoveVec =
        place(new QPushButton("Remove Vector", this), "cmdRemoveVec", 157, 5325, 1335, 255);
    cmdRemoveVec->setToolTip("Remove a vector overlay");
    cmdVecProps =
        place(new QPushButton("Vec. Attributes", this), "cmdVecProps", 157, 5595, 1335, 255);
    cmdVecProps->setToolTip("Modify vector attributes");
    // Stays disabled until updateActive marks a layer; setOverlayItems disables it again whenever
    // the list is replaced.
    cmdRemoveVec->setEnabled(false);

    const auto navButton = [this](const char* name, QStyle::StandardPixmap arrow, const char* tip,
                                  int l, int t, int w, int h) {
        auto* b = place(new QToolButton(this), name, l, t, w, h);
        b->setIcon(style()->standardIcon(arrow));
        b->setToolTip(tip);
        return b;
    };
    cmdUp = navButton("cmdUp", QStyle::SP_ArrowUp, "scroll up", 433, 6000, 360, 255);
    cmdLeft = navButton("cmdLeft", QStyle::SP_ArrowLeft, "scroll left", 157, 6090, 255, 320);
    cmdRight = navButton("cmdRight", QStyle::SP_ArrowRight, "scroll right", 793, 6090, 255, 320);
    cmdDown = navButton("cmdDown", QStyle::SP_ArrowDown, "scroll down", 433, 6240, 360, 255);
    cmdPan = place(new QToolButton(this), "cmdPan", 1053, 6015, 450, 420);
    cmdPan->setToolTip("Pan Image");
    cmdPan->setIcon(handIcon(false));
    cmdPan->setIconSize(QSize(twips(375), twips(375)));
    cmdFullExtent =
        place(new QPushButton("Full Extent", this), "cmdFullExtent", 157, 6600, 1335, 255);
    cmdFullExtent->setToolTip("Zoom out to full extent");
    cmdOut = place(new QPushButton("Zoom Out", this), "cmdOut", 157, 6870, 1335, 255);
    cmdOut->setToolTip("Zoom Out");
    cmdSaveNewImage =
        place(new QPushButton("Crop Image", this), "cmdSaveNewImage", 157, 7140, 1335, 255);
    // These three act on a partial view, so they wait for setViewButtons to report that just a
    // part of the image is shown.
    for (QPushButton* b : {cmdFullExtent, cmdOut, cmdSaveNewImage}) b->setEnabled(false);
    cmdLegend = place(new QPushButton("Hide Legend", this), "cmdLegend", 157, 7560, 1335, 255);
    cmdLegend->setToolTip("Hide the legend from Image Attributes tool bar");

    Frame1 = place(new QFrame(this), "Frame1", 1680, 0, 1455, 2895);
    Frame1->setFrameShape(QFrame::StyledPanel);
    lblLegend = place(new QLabel("Legend", Frame1), "lblLegend", 240, 240, 975, 195);
    {
        QFont f = lblLegend->font();
        f.setBold(true);
        lblLegend->setFont(f);
        lblLegend->setAlignment(Qt::AlignCenter);
    }
    imgLegend = place(new QLabel(Frame1), "imgLegend", 120, 480, 255, 2175);
    imgLegend->setFrameShape(QFrame::Box);
    imgLegend->setScaledContents(true);
    lblMaxVal = place(new QLabel("255", Frame1), "lblMaxVal", 480, 465, 855, 195);
    lblMiddle = place(new QLabel("255", Frame1), "lblMiddle", 480, 1470, 855, 195);
    lblMinVal = place(new QLabel("0", Frame1), "lblMinVal", 480, 2490, 855, 195);
    // Hidden from the user: it holds the overlay names and the current row, while the visible
    // choice is made in the legend entries.
    listVec = place(new QListWidget(this), "listVec", 3825, 5400, 1455, 645);
    listVec->hide();
    scrollLeg = place(new QScrollBar(Qt::Vertical, this), "scrollLeg", 3000, 2860, 180, 4350);
    scrollLeg->hide();
    scrollLeg->setSingleStep(1);
    scrollLeg->setPageStep(1);
    // An empty range until overlaysDrawn finds more layers than the six slots can hold.
    scrollLeg->setRange(0, 0);
    // k runs from 1 to 6 in the object names and callbacks, while frameLeg is indexed from 0. The
    // callbacks capture k by value, because the loop variable is gone by the time they run.
    for (int k = 1; k <= 6; ++k) {
        auto* e = place(new VecLegendEntry(k, this), "", 1680, 2760 + 720 * (k - 1), 1335, 855);
        e->setObjectName(QString("frameLeg%1").arg(k));
        e->hide();
        e->clicked = [this, k] { legendClick(k); };
        e->doubleClicked = [this, k] { legendDoubleClick(k); };
        frameLeg[k - 1] = e;
    }
    // The boxes overlap by 135 twips: each lies over the next, so that its
    // name stays whole.
    for (int k = 5; k >= 0; --k) frameLeg[k]->raise();
    // Must follow the raising of the entries: they reach from 1680 to 3015 twips while the bar
    // starts at 3000, so an entry raised later would cover the bar's left edge.
    scrollLeg->raise();

    help(txtMinVal, "Adjust the minimum display value to rescale the displayed palette");
    help(txtMaxVal, "Adjust the maximum display value to rescale the displayed palette");
    help(txtPalette, "Change the colour palette of a displayed image");
    help(cmdPalette, "Change the colour palette of a displayed image");
    help(imgLegend, "Double-click to change the colour palette of a displayed image");
    help(chkAutoscale, "Change the auto-scaling properties of colour palette of a displayed image");
    help(chkHillshade, "Overlay a displayed image on a hillshading image");
    help(Picture1, "Change the hillshading contrast");
    help(cmdRefresh, "Refresh a displayed image");
    help(cmdPan, "Panning is used to move around a zoomed-in image");
    help(cmdOverlayVec, "Overlay a vector coverage on a displayed image");
    help(cmdRemoveVec, "Remove the active overlayed vector file");
    help(cmdVecProps, "View the display attributes of all overlayed vector files");
    for (VecLegendEntry* e : frameLeg)
        help(e->label, "Double-click to view the display attributes of all overlayed vector files");
    // Without tracking, the panel would get moves just while a button is held, and the help text
    // of a control would linger after the pointer left it.
    setMouseTracking(true);
    // The two value labels have no help text and get their filter here. For the other four this
    // repeats what help() did; Qt keeps a filter object once per watched object, so their events
    // still arrive a single time.
    for (QWidget* w : {static_cast<QWidget*>(txtMinVal), static_cast<QWidget*>(txtMaxVal),
                       static_cast<QWidget*>(txtPalette), static_cast<QWidget*>(imgLegend),
                       static_cast<QWidget*>(lblMinVal), static_cast<QWidget*>(lblMaxVal)})
        w->installEventFilter(this);

    // toggled also fires when code changes the box, not just on a click. Code that merely mirrors
    // a state into these boxes must therefore block their signals, as showWindowState does.
    connect(chkAutoscale, &QCheckBox::toggled, this, [this] { onScalePalette(); });
    connect(chkEqualize, &QCheckBox::toggled, this, [this] { onEqualize(); });
    connect(chkHillshade, &QCheckBox::toggled, this, [this] { onHillshade(); });
    connect(cmdPalette, &QPushButton::clicked, this, [this] { openPalette(); });
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefreshClick(); });
    connect(cmdFullExtent, &QPushButton::clicked, this, [this] { cmdFullExtentClick(); });
    connect(cmdPan, &QToolButton::clicked, this, [this] { cmdPanClick(); });
    connect(cmdLegend, &QPushButton::clicked, this, [this] { cmdLegendClick(); });
    connect(cmdOverlayVec, &QPushButton::clicked, this, [this] { cmdOverlayVecClick(); });
    connect(cmdRemoveVec, &QPushButton::clicked, this, [this] { cmdRemoveVecClick(); });
    connect(cmdVecProps, &QPushButton::clicked, this, [this] { cmdVecPropsClick(); });
    connect(scrollLeg, &QScrollBar::valueChanged, this, [this](int v) { scrollLegChanged(v); });
    connect(cmdSaveNewImage, &QPushButton::clicked, this, [this] { cmdSaveNewImageClick(); });
    // Wraps a frmPic method in a slot that looks up the active window at the moment of the click,
    // so the buttons follow a change of window and do nothing when there is none.
    const auto onActive = [](void (frmPic::*op)()) {
        return [op] {
            if (frmPic* w = ImageWindows::active()) (w->*op)();
        };
    };
    connect(cmdLeft, &QToolButton::clicked, this, onActive(&frmPic::navLeft));
    connect(cmdRight, &QToolButton::clicked, this, onActive(&frmPic::navRight));
    connect(cmdUp, &QToolButton::clicked, this, onActive(&frmPic::navUp));
    connect(cmdDown, &QToolButton::clicked, this, onActive(&frmPic::navDown));
    connect(cmdOut, &QPushButton::clicked, this, onActive(&frmPic::zoomOut));
    Picture1->pressed = [this] { knobDown(); };
    Picture1->moved = [this](int dx) { knobMove(dx); };
    Picture1->released = [this] { knobUp(); };

    // Loading: the legend column as the settings say, contrast 30.
    legendShown_ = settings().displayLegend;
    cmdLegend->setText(legendShown_ ? "Hide Legend" : "Show Legend");
    // Keep this text and the knob position below in step: the scale runs from 0 to 50, so 30 lies
    // at 6/10 of the knob's travel, which is where knobUp would read it back.
    contrast_ = "30";
    knobLeft_ = kTrackLeft + (kTrackWidth - kKnobWidth) * 6 / 10;
    placeKnob();

    // A tool window without close box, minimise or maximise button.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frameOf(this))) {
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        sub->setOption(QMdiSubWindow::RubberBandMove, false);
    }
    // Replaces the width given to the base class with the one that fits the legend setting just
    // read.
    setLegendWidth();
}

// Creates the panel on the first call and reuses it afterwards. Each call also sets the width
// again and moves the panel back to the top left corner.
frmCoord* frmCoord::loadPanel() {
    frmCoord* p = sharedInstance<frmCoord>(kFormName, [] { return new frmCoord; });
    p->setLegendWidth();
    frameOf(p)->move(0, 0);
    showChild(p);
    return p;
}

// Gives null while the panel is unloading as well as when there is none, so callers do not work on
// a panel that is going away.
frmCoord* frmCoord::loaded() {
    auto* p = loadedInstance<frmCoord>(kFormName);
    return p && !p->unloading() ? p : nullptr;
}

// The flag is cleared even when no panel was loaded, so ImageWindows ends in the same state either
// way.
void frmCoord::unloadPanel() {
    if (frmCoord* p = loaded()) p->unload();
    ImageWindows::setAttributesLoaded(false);
}

// Pairs a control with its status text. Tracking and the filter are both needed: eventFilter shows
// the text on a mouse move, and without tracking a move comes only with a button held.
void frmCoord::help(QWidget* control, const char* text) {
    control->setMouseTracking(true);
    control->installEventFilter(this);
    helpTexts_.emplace_back(control, text);
}

void frmCoord::mouseMoveEvent(QMouseEvent* e) {
    // Moves over a control with its own help reach the panel too; only the
    // panel's own surface (and its plain labels) clears the help.
    QWidget* under = childAt(e->position().toPoint());
    // childAt gives the innermost widget, which may be a child inside a registered control, so
    // ancestors count as well. It is null over the panel's bare surface, and then the help is
    // cleared.
    const bool helpControl =
        std::any_of(helpTexts_.begin(), helpTexts_.end(), [under](const auto& entry) {
            return under && (entry.first == under || entry.first->isAncestorOf(under));
        });
    // A legend entry's box outside its label leaves the help as it is.
    const bool inLegendEntry = under && (qobject_cast<VecLegendEntry*>(under) ||
                                         qobject_cast<VecLegendEntry*>(under->parentWidget()));
    if (!helpControl && !inLegendEntry && displayHooks().helpText) displayHooks().helpText("");
    ToolDialog::mouseMoveEvent(e);
}

// Hiding the legend merely narrows the panel; the controls in that column keep their places and
// their contents.
void frmCoord::setLegendWidth() {
    setDialogSize(this, legendShown_ ? kWidthWithLegend : kWidthWithoutLegend, kHeight);
}

// The knob is raised each time so that it stays above the track it lies on.
void frmCoord::placeKnob() {
    setTwipsGeometry(Picture1, knobLeft_, 4440, kKnobWidth, 135);
    Picture1->raise();
}

// Returning true swallows an event; whatever falls through goes on to ToolDialog. Several blocks
// may see the same event, so those that just react, such as the help text and the selecting of
// text, must not return.
bool frmCoord::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    // The user cannot close the panel; only the last image window unloads it.
    if (t == QEvent::Close && watched == frameOf(this) && watched != this && !unloading()) {
        // Once unloading() is true this branch is skipped and the close goes through.
        event->ignore();
        return true;
    }
    if (t == QEvent::MouseMove) {
        for (const auto& [control, text] : helpTexts_)
            if (control == watched && displayHooks().helpText) displayHooks().helpText(text);
    }
    if ((watched == txtMinVal || watched == txtMaxVal) && t == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* box = static_cast<QLineEdit*>(watched);
        // The verdict comes before the test for Enter, so a refused key neither reaches the box
        // nor applies a range. The whole box is cleared, not just the last key.
        const KeyVerdict v = minMaxKeyVerdict(key->key(), key->modifiers());
        if (v == KeyVerdict::Invalid) {
            host().message(MessageIcon::Exclamation, kTitleError, kInvalidValue);
            box->clear();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in a range box applies the two limits but not the palette name, so a name
            // typed and not yet confirmed stays out of the window's state.
            if (applyRange(false))
                if (frmPic* w = ImageWindows::active()) w->chgPalette();
            return true;
        }
    }
    if (watched == txtPalette && t == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the palette box takes the name together with the range, so bad limits also
            // hold back a new palette.
            if (applyRange(true))
                if (frmPic* w = ImageWindows::active()) w->chgPalette();
            return true;
        }
    }
    if ((watched == txtMinVal || watched == txtMaxVal || watched == txtPalette) &&
        (t == QEvent::FocusIn || t == QEvent::MouseButtonRelease)) {
        auto* box = static_cast<QLineEdit*>(watched);
        // Deferred to the next turn of the event loop, because the box handles this focus or mouse
        // event after the filter and would drop a selection made now. With the box as context, the
        // call is cancelled if the box is destroyed first.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    if ((watched == txtPalette || watched == imgLegend) && t == QEvent::MouseButtonDblClick) {
        openPalette();
        return true;
    }
    if ((watched == lblMinVal || watched == lblMaxVal) && t == QEvent::MouseButtonPress) {
        // A press on a legend value leads to the box that edits it. The event is not swallowed, so
        // the label still gets it.
        QLineEdit* box = watched == lblMinVal ? txtMinVal : txtMaxVal;
        box->setFocus();
        box->selectAll();
    }
    return ToolDialog::eventFilter(watched, event);
}

// ---- The copy-back and the legend --------------------------------------------

void frmCoord::showWindowState(frmPic& w) {
    // Copies a window's state into the controls. It writes nothing to the state, so it can be
    // called again at any time for the window to be shown.
    const ImageWindowState& st = w.state();
    {
        // setChecked would otherwise fire toggled and run onScalePalette, onEqualize or
        // onHillshade, which change the state being read here and redraw or open a dialog.
        const QSignalBlocker b1(chkAutoscale), b2(chkEqualize), b3(chkHillshade);
        // The name of the window shown (its caption less the extension).
        QString name = w.caption();
        // Takes off a four-character extension: "hills.dep" becomes "hills".
        name.chop(4);
        Label7->setText(name);
        txtMinVal->setText(fromBytes(st.txtMinVal));
        lblMinVal->setText(fromBytes(st.txtMinVal));
        txtMaxVal->setText(fromBytes(st.txtMaxVal));
        lblMaxVal->setText(fromBytes(st.txtMaxVal));
        QString middle;
        // The middle value is shown just for a scaled palette: limits of 10 and 30 give 10 + 20 /
        // 2 = 20. If either limit does not parse, the label is left empty.
        if (st.chkAutoscale == 1) {
            auto lo = display::parseSingle(st.txtMinVal);
            auto hi = display::parseSingle(st.txtMaxVal);
            if (lo && hi) middle = fromBytes(display::singleText(*lo + (*hi - *lo) / 2.0f));
        }
        lblMiddle->setText(middle);
        txtPalette->setText(fromBytes(st.txtPalette));
        chkAutoscale->setChecked(st.chkAutoscale == 1);
        chkHillshade->setChecked(st.chkHS == 1);
        chkEqualize->setChecked(st.chkEqualize == 1);
        // Equalisation depends on a scaled palette, so its box can be used only while scaling is
        // ticked; onScalePalette keeps the same rule.
        chkEqualize->setEnabled(chkAutoscale->isChecked());
        // panTag_ is the panel's copy of the window's tag; any text other than "pan" counts as
        // off.
        panTag_ = st.chkAutoscaleTag == "pan" ? "pan" : "";
        cmdPan->setIcon(handIcon(!panTag_.empty()));
    }
    displayPalette(st.paletteColours, st.paletteMaxIndex);
}

void frmCoord::displayPalette(const PaletteColours& matPalette, int numColours) {
    // The colours come from the caller, but scaling and limits are those of the active window.
    // Without an active window the legend stays as it was.
    frmPic* w = ImageWindows::active();
    if (!w) return;
    const ImageWindowState& st = w->state();
    const bool scaled = st.chkAutoscale == 1;
    // A limit that does not parse counts as 0 here; applyRange is where typed text is refused.
    const float lo = display::parseSingle(st.txtMinVal).value_or(0.0f);
    const float hi = display::parseSingle(st.txtMaxVal).value_or(0.0f);
    auto bytes = legendBitmap(matPalette, numColours, scaled, lo, hi);
    // No bitmap means that the range cannot be drawn. The previous legend picture is kept and the
    // user is told through showRangeWarning.
    if (!bytes) {
        showRangeWarning(*w);
        return;
    }
    // The legend arrives as a complete BMP file in memory and is decoded from there; the label
    // stretches it to its own size.
    legend_ = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()), "BMP");
    imgLegend->setPixmap(QPixmap::fromImage(legend_));
}

// The unscaled range cannot be drawn: said once per window and range, after
// the redraw that found it, so that focus changes do not repeat it.
void frmCoord::showRangeWarning(frmPic& w) {
    // The two texts joined, such as "9|3", are what is compared. Just the last range of each
    // window is kept, so going from "9|3" to "9|4" and back warns each time.
    const std::string range = w.state().txtMinVal + "|" + w.state().txtMaxVal;
    // Windows closed meanwhile are forgotten.
    warned_.erase(std::remove_if(warned_.begin(), warned_.end(),
                                 [](const auto& entry) { return entry.first.isNull(); }),
                  warned_.end());
    auto it = std::find_if(warned_.begin(), warned_.end(),
                           [&w](const auto& entry) { return entry.first.data() == &w; });
    if (it != warned_.end() && it->second == range) return;
    if (it != warned_.end())
        it->second = range;
    else
        warned_.emplace_back(QPointer<frmPic>(&w), range);
    // With the panel as context, the message is dropped if the panel is destroyed before the event
    // loop gets to it.
    QTimer::singleShot(0, this, [] {
        host().message(MessageIcon::None, kTitleError,
                       "Minimum value cannot be greater than or equal to maximum value.");
    });
}

// ---- Range, palette, switches ------------------------------------------------

bool frmCoord::applyRange(bool withPalette) {
    // Checks the typed range and copies it to the active window's state. On failure the state is
    // untouched; true also tells the caller that an active window exists. Redrawing is left to the
    // caller.
    frmPic* w = ImageWindows::active();
    if (!w) return false;
    auto lo = display::parseSingle(textOf(txtMinVal));
    auto hi = display::parseSingle(textOf(txtMaxVal));
    if (!lo || !hi) {
        host().message(MessageIcon::Exclamation, kTitleError,
                       "Minimum and maximum must be numbers.");
        return false;
    }
    if (*hi < *lo) {
        host().message(MessageIcon::Exclamation, kTitleError,
                       "The minimum value must be less than the maximum value.");
        return false;
    }
    // Equal limits are accepted by lowering the minimum: 7 and 7 become 6 and 7. The box is
    // changed before the texts are read below, so the state receives the corrected value.
    if (*hi == *lo) txtMinVal->setText(fromBytes(display::singleText(*hi - 1.0f)));
    ImageWindowState& st = w->state();
    st.txtMinVal = textOf(txtMinVal);
    st.txtMaxVal = textOf(txtMaxVal);
    if (withPalette) st.txtPalette = textOf(txtPalette);
    return true;
}

void frmCoord::cmdRefreshClick() {
    if (applyRange(true))
        if (frmPic* w = ImageWindows::active()) w->chgPalette();
}

void frmCoord::cmdFullExtentClick() {
    if (!applyRange(true)) return;
    // Needs no test for null, because applyRange gives true only when there is an active window.
    frmPic* w = ImageWindows::active();
    // Pan mode is held twice, in the window's tag and in the panel. panOff resets just the panel's
    // half, so the tag is cleared here.
    w->state().chkAutoscaleTag.clear();
    panOff();
    w->refreshImage();
}

void frmCoord::onScalePalette() {
    frmPic* w = ImageWindows::active();
    const bool ticked = chkAutoscale->isChecked();
    {
        // Without the block, clearing the equalise box would run onEqualize and cause a redraw of
        // its own besides the one below. The box is cleared on ticking as well as on unticking.
        const QSignalBlocker block(chkEqualize);
        chkEqualize->setEnabled(ticked);
        chkEqualize->setChecked(false);
    }
    if (!w) return;
    ImageWindowState& st = w->state();
    bool changed = false;
    // The state is compared before it is written, so a window that already agrees with the box is
    // not redrawn.
    if (st.chkAutoscale != (ticked ? 1 : 0)) {
        st.chkAutoscale = ticked ? 1 : 0;
        changed = true;
    }
    // Unticking "Histo. Equal." switches the window's equalisation off in the same redraw.
    if (st.chkEqualize != 0) {
        st.chkEqualize = 0;
        changed = true;
    }
    if (changed) w->chgPalette();
}

void frmCoord::onEqualize() {
    frmPic* w = ImageWindows::active();
    if (!w) return;
    const int v = chkEqualize->isChecked() ? 1 : 0;
    // Nothing to do when the box just came to agree with the state.
    if (w->state().chkEqualize == v) return;
    w->state().chkEqualize = v;
    w->chgPalette();
}

void frmCoord::onHillshade() {
    frmPic* w = ImageWindows::active();
    if (!w) return;
    ImageWindowState& st = w->state();
    // Ticking changes no state yet; it asks for a base DEM. chkHS becomes 1 in takeHillshadeBase,
    // so a cancelled dialog leaves the window as it was.
    if (chkHillshade->isChecked()) {
        if (st.chkHS != 0) return;
        whichFile_ = "Hillshade";
        Picture1->setBackgroundRole(QPalette::Highlight);
        openHillshadeBase();
        return;
    }
    if (st.chkHS != 1) return;
    st.chkHS = 0;
    Picture1->setBackgroundRole(QPalette::Button);
    // Copied before the tag is cleared, because the test for sharing and the cache path below
    // still need the name.
    const std::string base = st.shpZoomTag;
    st.shpZoomTag.clear();
    // The cache goes only when this run wrote it and no other window shades from it.
    if (!base.empty() && !ImageWindows::baseShared(base, w))
        HillshadeCacheRegistry::instance().release(hillshadeCachePath(base));
    w->chgPalette();
}

void frmCoord::openPalette() {
    frmPic* w = ImageWindows::active();
    if (!w) return;
    whichFile_ = "Palette";
    FileRequest r;
    r.requester = this;
    r.filter = "|KUV Palette File (*.plt)|";
    r.preselect = textOf(txtPalette) + ".plt";
    r.noCentre = true;
    // The dialog answers later, when this window may be closed or another one active. The guarded
    // pointer sends the palette to the window that asked, or nowhere.
    QPointer<frmPic> target = w;
    r.onResult = [this, target](const std::string& name) {
        whichFile_.clear();
        if (target) takePalette(*target, name);
    };
    if (frmDialog* d = frmDialog::request(std::move(r))) {
        // Placed a little right of the panel's left edge and centred on the palette box, but not
        // above the top: with the box at y 216 a dialog 300 high starts at 66, one 500 high at 0.
        frameOf(d)->move(frameOf(this)->x() + twips(100),
                         std::max(0, txtPalette->y() - frameOf(d)->height() / 2));
        showChild(d);
        d->initializeFileList(textOf(txtPalette) + ".plt");
    }
}

void frmCoord::openHillshadeBase() {
    frmPic* w = ImageWindows::active();
    if (!w) return;
    FileRequest r;
    r.requester = this;
    r.filter = "|KUV Image File (*.dep)|";
    r.caption = std::string(kCaptionHillshadeBase);
    // The window's own file is offered first, so an image can easily be shaded from itself.
    r.preselect = toBytes(w->caption());
    r.noCentre = true;
    QPointer<frmPic> target = w;
    r.onResult = [this, target](const std::string& name) {
        whichFile_.clear();
        if (target) takeHillshadeBase(*target, name);
    };
    r.onCancel = [this] { hillshadeCancelled(); };
    if (frmDialog* d = frmDialog::request(std::move(r))) {
        frameOf(d)->move(frameOf(this)->x() + twips(100),
                         std::max(0, txtPalette->y() - frameOf(d)->height() / 2));
        showChild(d);
        d->initializeFileList(toBytes(w->caption()));
    } else {
        // No dialog was given, so no answer will come; this is treated as a cancel, or the box
        // would stay ticked without any shading.
        hillshadeCancelled();
    }
}

// A palette from the palettes folder comes back as "name.plt" and is kept
// as its name; one from elsewhere comes back as a full path, kept whole, so
// that the window opens that very file.
void frmCoord::takePalette(frmPic& w, const std::string& name) {
    std::string text = name;
    const bool path = name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
    // "grey.plt" becomes "grey". The length test guards the subtraction against a name shorter
    // than the extension.
    if (!path && text.size() >= 4) text.erase(text.size() - 4);
    txtPalette->setText(fromBytes(text));
    // The state is set along with the box, as the redraw works on the window and changing the box
    // alone does not reach it.
    w.state().txtPalette = text;
    w.chgPalette();
}

void frmCoord::takeHillshadeBase(frmPic& w, const std::string& name) {
    ImageWindowState& st = w.state();
    st.chkHS = 1;
    const bool path = name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
    // A bare name is looked for in the working directory: "hills" becomes "hills.dep" there. The
    // result is kept in the state because onHillshade needs it later to find the cache to release.
    st.shpZoomTag = path ? name : (host().workingDirectory() / (name + ".dep")).string();
    w.calcHillshade();
    w.chgPalette();
}

// The base dialog closed without a DEM: "Hillshading" is unticked at once;
// the knob keeps its highlight.
void frmCoord::hillshadeCancelled() {
    // Blocked so that onHillshade does not run; the window's chkHS was not set yet, so there is
    // nothing to undo.
    const QSignalBlocker block(chkHillshade);
    chkHillshade->setChecked(false);
}

void frmCoord::knobDown() {
    // A drag begins only while hillshading is ticked; otherwise later moves leave the knob where
    // it is.
    if (chkHillshade->isChecked()) draggingContrast_ = true;
}

void frmCoord::knobMove(int dxTwips) {
    if (draggingContrast_) {
        // The knob is kept wholly on the track: its left edge stays between kTrackLeft and
        // kTrackLeft + kTrackWidth - kKnobWidth, which are the ends that knobUp maps to 0 and 50.
        int left = knobLeft_ + dxTwips;
        if (left < kTrackLeft) left = kTrackLeft;
        if (left + kKnobWidth > kTrackLeft + kTrackWidth)
            left = kTrackLeft + kTrackWidth - kKnobWidth;
        knobLeft_ = left;
        placeKnob();
    }
    // Outside the drag test, as moves arrive without a pressed button too and hovering should show
    // the help.
    if (displayHooks().helpText) displayHooks().helpText("Change the hillshading contrast");
}

void frmCoord::knobUp() {
    draggingContrast_ = false;
    // The share of the travel covered, times 50: the left end gives 0, the middle 25, the right
    // end 50. The knob's width is taken off because its left edge cannot reach the end of the
    // track.
    const float c = static_cast<float>(knobLeft_ - kTrackLeft) /
                    static_cast<float>(kTrackWidth - kKnobWidth) * 50.0f;
    // Stored before the recalculation below, because the hillshadeContrast hook hands out this
    // member.
    contrast_ = display::singleText(c);
    if (!chkHillshade->isChecked()) return;
    if (frmPic* w = ImageWindows::active()) {
        w->calcHillshade();
        w->chgPalette();
    }
}

void frmCoord::cmdOverlayVecClick() {
    frmDisplayVec* d = frmDisplayVec::shared();
    QWidget* frame = frameOf(d);
    QWidget* panel = frameOf(this);
    // Beside the panel's middle, its top from the overlay list's middle
    // less half the dialog's width.
    const int left = panel->x() + panel->width() / 2;
    const int top = twips(5400) + twips(645) / 2 - frame->width() / 2;
    frame->move(left, std::max(0, top));
    // The frame may be a window around the dialog or the dialog itself, so the caption is set on
    // the frame separately when the two differ.
    d->setWindowTitle(frmDisplayVec::kOverlayCaption);
    if (frame != d) frame->setWindowTitle(frmDisplayVec::kOverlayCaption);
    showChild(d);
}

void frmCoord::setOverlayItems(const std::vector<std::string>& items) {
    listVec->clear();
    for (const std::string& item : items) listVec->addItem(fromBytes(item));
    // A new list starts with no current row, and removal stays off until a layer is marked again.
    listVec->setCurrentRow(-1);
    cmdRemoveVec->setEnabled(false);
    // A single placeholder item stands for no layers, so there is nothing to scroll.
    if (items.size() == 1 && items[0] == kNoLayersItem) scrollLeg->hide();
}

// ---- The vector legend --------------------------------------------------------

void frmCoord::updateLeg() {
    // All six slots are hidden first and then filled from layer first_ on, so slots past the last
    // layer stay empty. A layer that is not to be shown leaves its slot blank instead of moving
    // the next one up, because legendClick works out the layer from the slot.
    for (VecLegendEntry* e : frameLeg) e->hide();
    frmPic* w = ImageWindows::active();
    if (!w) return;
    const ImageWindowState& st = w->state();
    // Brought into range first, since layers may have been removed or another window made active
    // since the last call.
    first_ = legendFirstInRange(first_, static_cast<int>(layerCount(st)));
    for (int k = 0; k < 6; ++k) {
        const int j = first_ + k;
        LegendSymbol s;
        if (!legendSymbolOf(st, j, s)) break;
        if (legendEntryShown(st, j, s)) frameLeg[k]->show(s);
    }
}

void frmCoord::updateActive(int& activeLeg) {
    // A negative layer is turned into 0, also for the caller, as the parameter is a reference.
    // With first_ at 2 and layer 4, the third slot lights up; a layer scrolled out of view lights
    // none.
    if (activeLeg < 0) activeLeg = 0;
    for (int k = 0; k < 6; ++k) frameLeg[k]->highlight(activeLeg == first_ + k);
    cmdRemoveVec->setEnabled(true);
}

void frmCoord::overlaysDrawn(frmPic& w) {
    const int n = static_cast<int>(layerCount(w.state()));
    {
        // Changing the range can move the bar's value, which would run scrollLegChanged in the
        // middle of this update.
        const QSignalBlocker block(scrollLeg);
        scrollLeg->hide();
        // Six layers fit the slots, so the bar appears from the seventh on. With 8 layers it runs
        // from 0 to 7.
        if (n >= 7) {
            scrollLeg->setRange(0, n - 1);
            scrollLeg->show();
        }
    }
    updateLeg();
    int active = 0;
    updateActive(active);
}

void frmCoord::scrollLegChanged(int value) {
    // The new first layer depends on the old one as well as on the bar's value. If it stays the
    // same, the legend is not rebuilt.
    const int first = legendFirstAfterScroll(first_, value);
    if (first == first_) return;
    first_ = first;
    updateLeg();
    frmPic* w = ImageWindows::active();
    // The slots now stand for other layers, so the highlight has to be set afresh from the
    // window's selection.
    int active = w ? w->state().selectedLayer : 0;
    updateActive(active);
}

void frmCoord::legendClick(int k) {
    frmPic* w = ImageWindows::active();
    if (!w) return;
    // k counts from 1: with first_ at 3, a click on slot 2 means layer 4. A slot past the last
    // layer is ignored.
    const int layer = first_ + k - 1;
    if (layer >= static_cast<int>(layerCount(w->state()))) return;
    w->state().selectedLayer = layer;
    listVec->setCurrentRow(layer);
    int active = layer;
    updateActive(active);
}

void frmCoord::legendDoubleClick(int k) {
    // Selects the layer first, so the properties open for the one highlighted. The range is tested
    // again below because legendClick gives no sign when it ignores a slot.
    legendClick(k);
    frmPic* w = ImageWindows::active();
    if (!w) return;
    const int layer = first_ + k - 1;
    if (layer < static_cast<int>(layerCount(w->state()))) openVecProperties(*w, layer);
}

void frmCoord::layerPicked(frmPic& w, int layer) {
    // The choice is always kept in its window; the panel follows just when that window is the
    // active one, since list and legend show the active window's layers.
    w.state().selectedLayer = layer;
    if (ImageWindows::active() != &w) return;
    listVec->setCurrentRow(layer);
    updateActive(layer);
}

void frmCoord::cmdRemoveVecClick() {
    frmPic* w = ImageWindows::active();
    if (!w) return;
    ImageWindowState& st = w->state();
    const int n = static_cast<int>(layerCount(st));
    if (n == 0) return;
    // The selected layer by its index: no path is rebuilt from the list's text.
    const int layer = std::clamp(st.selectedLayer, 0, n - 1);
    removeLayer(st, static_cast<std::size_t>(layer));
    // The later layers have moved down one place, so the old index would name a different layer;
    // the selection goes back to the first.
    st.selectedLayer = 0;
    w->chgPalette();
    activateChild(w);
}

void frmCoord::cmdVecPropsClick() {
    frmPic* w = ImageWindows::active();
    if (!w) return;
    // With no layers there is nothing to open, and the user is told so instead.
    if (layerCount(w->state()) == 0) {
        host().message(MessageIcon::Exclamation, "KUV", frmVecProperties::kNoLayers);
        return;
    }
    openVecProperties(*w, w->state().selectedLayer);
}

void frmCoord::openVecProperties(frmPic& w, int layer) {
    frmVecProperties* d = frmVecProperties::openFor(w, layer);
    if (!d) return;
    QWidget* frame = frameOf(d);
    QWidget* panel = frameOf(this);
    // Opens just right of the panel, leaving the legend visible; the top is held at 0 or below the
    // edge, as for the overlay dialog.
    const int left = panel->x() + panel->width() + twips(100);
    const int top = twips(5400) + twips(645) / 2 - frame->width() / 2;
    frame->move(left, std::max(0, top));
    showChild(d);
}

void frmCoord::cmdPanClick() {
    frmPic* w = ImageWindows::active();
    if (!w) return;
    // Toggles pan mode. The panel's tag and the window's are changed together, because
    // showWindowState later restores the button from the window's copy.
    if (!panTag_.empty()) {
        panTag_.clear();
        w->state().chkAutoscaleTag.clear();
    } else {
        panTag_ = "pan";
        w->state().chkAutoscaleTag = "pan";
    }
    cmdPan->setIcon(handIcon(!panTag_.empty()));
    activateChild(w);
}

void frmCoord::panOff() {
    // Resets the panel's side alone; the window's chkAutoscaleTag is left to the caller.
    panTag_.clear();
    cmdPan->setIcon(handIcon(false));
}

void frmCoord::cmdSaveNewImageClick() {
    if (!ImageWindows::active()) return;
    frmNewImage::openNewImage();
}

void frmCoord::cmdLegendClick() {
    legendShown_ = !legendShown_;
    Settings& s = settings();
    // The setting changes in memory first, so the legend switches at once and stays switched for
    // this run even if the file cannot be written.
    s.displayLegend = legendShown_;
    cmdLegend->setText(legendShown_ ? "Hide Legend" : "Show Legend");
    setLegendWidth();
    if (!writeSettingsFileFromMemory(host().programFolder(), s))
        host().message(MessageIcon::Exclamation, kTitleError, kSettingsNotWritten);
}

void frmCoord::setReadOut(const ReadOutText& t) {
    // The same label that showWindowState fills with the window's name; whichever call comes last
    // decides what it shows.
    Label7->setText(fromBytes(t.name));
    Label1->setText(fromBytes(t.x));
    Label3->setText(fromBytes(t.y));
    Label6->setText(fromBytes(t.z));
    Label2->setText(fromBytes(t.row));
    Label4->setText(fromBytes(t.col));
    Label5->setText(fromBytes(t.scale));
}

void frmCoord::setViewButtons(bool partOfImage) {
    for (QPushButton* b : {cmdSaveNewImage, cmdOut, cmdFullExtent}) b->setEnabled(partOfImage);
}

void connectAttributesPanel() {
    // The lambdas capture nothing and ask for the panel at each call, so one installation serves
    // later panels too, and a call without a panel is harmless.
    DisplayHooks& h = displayHooks();
    h.unloadAttributesPanel = [] { frmCoord::unloadPanel(); };
    h.panelViewButtons = [](bool part) {
        if (frmCoord* p = frmCoord::loaded()) p->setViewButtons(part);
    };
    h.hillshadeContrast = [] {
        frmCoord* p = frmCoord::loaded();
        // The fallback equals the contrast a new panel starts with, so shading is the same whether
        // or not the panel has been loaded yet.
        return p ? p->contrast() : std::string("30");
    };
    h.readOut = [](const ReadOutText& t) {
        if (frmCoord* p = frmCoord::loaded()) p->setReadOut(t);
    };
    h.panModeOff = [] {
        if (frmCoord* p = frmCoord::loaded()) p->panOff();
    };
    h.refreshVec = [](frmPic& w) {
        if (frmCoord* p = frmCoord::loaded()) {
            // updateLeg works on the active window, while showWindowState takes the window it is
            // given.
            p->updateLeg();
            p->showWindowState(w);
        }
    };
    h.overlaysDrawn = [](frmPic& w) {
        if (frmCoord* p = frmCoord::loaded()) p->overlaysDrawn(w);
    };
    h.overlayList = [](const std::vector<std::string>& items) {
        if (frmCoord* p = frmCoord::loaded()) p->setOverlayItems(items);
    };
}

}  // namespace kuv::gui
