/*
 * Supplies fake dialogs and a simple main window for tests of the menus and tools.
 * registerFakeDialogs gives each dialog class named in the menu and toolbar tables, and two more,
 * a factory that builds a FakeForm with named widgets. Every FakeForm enters a process-wide list
 * as it is made, which forms, lastForm and formCount search afterwards. StandInMainWindow makes
 * itself the program's main window for as long as it lives. StandInShellTest sets up the dialogs
 * first and the window second, and takes them down in reverse.
 */
#include "menus_fixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "dialogs/app_context.h"
#include "settings/shared_flags.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"

namespace kuv::test {

using kuv::gui::twips;

namespace {

// Holds the forms in the order they were made. Entries are never removed; the guarded pointer
// turns null when its form is deleted, so a reader must test each entry before using it.
std::vector<QPointer<FakeForm>>& allForms() {
    static std::vector<QPointer<FakeForm>> list;
    return list;
}

}  // namespace

// The class name doubles as the title, and stays so for forms whose class has no build function to
// set another.
FakeForm::FakeForm(const QString& cls) : dialogClass(cls) {
    setObjectName(cls);
    setWindowTitle(cls);
    allForms().push_back(this);
}

// This and the other widget helpers take positions and sizes in twips, measured within the parent.
// A null parent means the form itself, and Qt's parent ownership deletes the widget with it.
QGroupBox* FakeForm::frame(const char* name, const char* caption, int top, int height,
                           QWidget* parent, int left, int width) {
    auto* g = new QGroupBox(caption, parent ? parent : this);
    g->setObjectName(name);
    g->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return g;
}

QLabel* FakeForm::label(const char* name, const char* caption, int top, QWidget* parent, int left) {
    auto* l = new QLabel(caption, parent ? parent : this);
    l->setObjectName(name);
    l->setGeometry(twips(left), twips(top), twips(2400), twips(255));
    return l;
}

QRadioButton* FakeForm::option(const char* name, const char* caption, int top, QWidget* parent,
                               bool checked, int left) {
    auto* b = new QRadioButton(caption, parent ? parent : this);
    b->setObjectName(name);
    b->setGeometry(twips(left), twips(top), twips(2000), twips(255));
    b->setChecked(checked);
    // Listening to clicked rather than toggled means that clicks records presses, by mouse or by
    // click(), and not a setChecked from code. The name is kept as a bare pointer, so callers must
    // pass text that outlives the button, such as a literal.
    connect(b, &QRadioButton::clicked, this, [this, name] { clicks << name; });
    return b;
}

QCheckBox* FakeForm::check(const char* name, const char* caption, int top, QWidget* parent,
                           bool checked, int left) {
    auto* b = new QCheckBox(caption, parent ? parent : this);
    b->setObjectName(name);
    b->setGeometry(twips(left), twips(top), twips(2400), twips(255));
    b->setChecked(checked);
    return b;
}

QLineEdit* FakeForm::textBox(const char* name, int top, QWidget* parent, int left) {
    auto* e = new QLineEdit(parent ? parent : this);
    e->setObjectName(name);
    e->setGeometry(twips(left), twips(top), twips(3000), twips(285));
    return e;
}

QPushButton* FakeForm::button(const char* name, const char* caption, int top, QWidget* parent,
                              int left) {
    auto* b = new QPushButton(caption, parent ? parent : this);
    b->setObjectName(name);
    b->setGeometry(twips(left), twips(top), twips(1000), twips(375));
    return b;
}

// Returns the living forms of one class, oldest first; deleted ones are passed over.
std::vector<FakeForm*> forms(const QString& dialogClass) {
    std::vector<FakeForm*> out;
    for (const auto& f : allForms()) {
        if (f && f->dialogClass == dialogClass) out.push_back(f.data());
    }
    return out;
}

// The newest form still alive: if two frmDepit forms were opened and the second has been deleted,
// this returns the first. Null means that none is left.
FakeForm* lastForm(const QString& dialogClass) {
    auto list = forms(dialogClass);
    return list.empty() ? nullptr : list.back();
}

int formCount(const QString& dialogClass) {
    return static_cast<int>(forms(dialogClass).size());
}

namespace {

// The shared pair of closing buttons, placed directly on the form. The second is named cmdExit
// although it reads "Cancel", so look it up by that name.
void okCancel(FakeForm* f, int top) {
    f->button("cmdOK", "OK", top, nullptr, 1200);
    f->button("cmdExit", "Cancel", top, nullptr, 2600);
}

// The generic terrain-attribute dialog as designed.
void buildDepit(FakeForm* f) {
    f->setWindowTitle("Remove Single-Pixel Pits");
    QGroupBox* f1 = f->frame("Frame1", "Input DEM:", 240, 735);
    f->textBox("txtDEM", 300, f1);
    f->button("cmdOpenFile", "...", 300, f1, 3300);
    QGroupBox* f2 = f->frame("Frame2", "Output Name:", 1080, 735);
    f->textBox("txtOutput", 300, f2);
    QGroupBox* f3 = f->frame("Frame3", "Elevation Units:", 1920, 1095);
    f->option("optMeters", "metres", 240, f3, true);
    f->option("optDec", "decimetres", 480, f3);
    f->option("optCent", "centimetres", 720, f3);
    f->option("optFeet", "feet", 960, f3);
    // Disabling the frame disables the options inside it as well, while optMeters keeps its check.
    f3->setEnabled(false);
    // This frame and chkDiag start at the same height as Frame3, 1920. Both are hidden below so
    // that they do not cover it until someone shows them.
    QGroupBox* mask = f->frame("frameMask", "Options:", 1920, 1905);
    f->label("Label2", "Use stream mask?", 240, mask);
    QRadioButton* yes = f->option("optYes", "Yes", 240, mask, true, 2000);
    QRadioButton* no = f->option("optNo", "No", 240, mask, false, 3000);
    f->textBox("txtMask", 600, mask);
    f->button("cmdOpen2", "...", 600, mask, 3300);
    f->label("Label1", "Value of streams in mask:", 1095, mask);
    f->textBox("txtStreamValue", 1080, mask, 2600);
    f->check("chkStats", "Generate network statistics", 1440, mask, true);
    mask->hide();
    (void)yes;
    (void)no;
    QCheckBox* diag = f->check("chkDiag", "Include diagonals", 1920, nullptr, true);
    diag->hide();
    okCancel(f, 3960);
}

void buildSpread(FakeForm* f) {
    f->setWindowTitle("Spread (Distance)");
    f->frame("Frame1", "Input Seeding Image:", 120, 735);
    f->frame("Frame2", "Output Name:", 960, 735);
    QGroupBox* f3 = f->frame("Frame3", "Options:", 1800, 1335);
    f->option("optIso", "isotropic", 240, f3, true);
    QRadioButton* noniso =
        f->option("optNoniso", "non-isotropic with friction", 240, f3, false, 2000);
    QLabel* l1 = f->label("Label1", "Friction Image:", 600, f3);
    QLineEdit* friction = f->textBox("txtFriction", 840, f3);
    QPushButton* open2 = f->button("cmdOpen2", "...", 840, f3, 3300);
    // Hidden by hand because optNoniso starts unchecked and no toggled signal comes to do it.
    l1->hide();
    friction->hide();
    open2->hide();
    // toggled also fires when the option is set from code, or loses its check to optIso, so the
    // friction fields follow it in both directions.
    QObject::connect(noniso, &QRadioButton::toggled, f, [=](bool on) {
        friction->setVisible(on);
        open2->setVisible(on);
        l1->setVisible(on);
    });
    okCancel(f, 3240);
}

// Frame4 and Frame3 occupy the same place and both start hidden, which leaves it to the code that
// opens the dialog to show the one its purpose needs.
void buildLandscape(FakeForm* f) {
    f->setWindowTitle("Elevation Above Pit");
    f->frame("Frame1", "Input DEM:", 120, 735);
    f->frame("Frame4", "Input Divide Image:", 960, 735)->hide();
    QGroupBox* f3 = f->frame("Frame3", "Input Watershed Image:", 960, 735);
    f->textBox("txtWatershed", 300, f3);
    f3->hide();
    f->frame("Frame2", "Output Image Name:", 1800, 735);
    okCancel(f, 2640);
}

void buildRasterImportExport(FakeForm* f) {
    f->setWindowTitle("Import/Export");
    QGroupBox* options = f->frame("Frame1", "Format:", 120, 2400);
    QLineEdit* pattern = f->textBox("txtPattern", 2700, nullptr);
    f->textBox("txtInput", 3100, nullptr);
    const char* names[] = {"optGtoT",        "optIbinToT",   "optItoT",      "optArcBintoT",
                           "optArcAsciiToT", "optSurfToKUV", "optBMPtoKUV",  "optTtoG",
                           "optTtoIbin",     "optTtoI",      "optTtoArcBin", "optTtoArcAscii",
                           "optXYZ"};
    // Matched to names by position: the sixth option, optSurfToKUV, gets "*.grd". Both arrays have
    // 13 entries, so adding a format means extending both and the bound of the loop.
    const char* patterns[] = {"*.*",   "*.rst", "*.rst", "*.hdr", "*.*",   "*.grd", "*.bmp",
                              "*.dep", "*.dep", "*.dep", "*.dep", "*.dep", "*.dep"};
    int top = 200;
    for (int i = 0; i < 13; ++i) {
        QRadioButton* b = f->option(names[i], names[i], top, options, i == 0, i < 7 ? 120 : 2400);
        // Begins the second column after seven options. The left one runs from 200 to 200 + 6 *
        // 170 = 1220; resetting to 0 before the step puts the first option on the right at 170.
        if (i == 6) top = 0;
        top += 170;
        const QString p = patterns[i];
        // The pattern is written on a click alone. txtPattern is therefore empty at first, even
        // though the first option is checked, and a filled box proves that an option was clicked.
        QObject::connect(b, &QRadioButton::clicked, f, [pattern, p] { pattern->setText(p); });
    }
    okCancel(f, 3600);
}

void buildVectorImportExport(FakeForm* f) {
    f->setWindowTitle("Vector Import/Export");
    QGroupBox* options = f->frame("Frame1", "Format:", 120, 1800);
    int top = 200;
    for (const char* n : {"optGtoT", "optItoT", "optXYZtoT", "optTtoG", "optTtoI", "optTtoXYZ"}) {
        // top equals 200 in the first pass alone, so optGtoT is the option that starts checked.
        f->option(n, n, top, options, top == 200);
        top += 255;
    }
    f->textBox("txtInput", 2100, nullptr);
    okCancel(f, 2600);
}

void buildCatchmentArea(FakeForm* f) {
    f->setWindowTitle("Flow Routing Algorithms");
    QGroupBox* out = f->frame("Frame2", "Outputs:", 120, 2400);
    QCheckBox* ca = f->check("checkCA", "catchment area", 200, out, true);
    f->check("checkPointer", "pointer file", 460, out);
    QCheckBox* da = f->check("chkDA", "dispersal area", 720, out);
    QCheckBox* ln = f->check("checkLnCA", "logarithm", 980, out);
    QCheckBox* uca = f->check("checkUCA", "total area", 1240, out);
    QCheckBox* sca = f->check("checkSCA", "specific area", 1500, out, true);
    QCheckBox* nue = f->check("checkNUE", "number of upslope elements", 1760, out);
    QGroupBox* mode = f->frame("Frame3", "Mode:", 2600, 600);
    QRadioButton* speed = f->option("optSpeed", "speed", 240, mode, true);
    QRadioButton* memory = f->option("optMemory", "memory", 240, mode, false, 2000);
    // Shared by the two area boxes, each passing the other one. Turning either on enables the
    // dependent boxes; they go off when neither is left. With both on, unticking checkCA changes
    // nothing because chkDA is still checked; unticking chkDA as well then clears and disables
    // checkUCA, checkSCA and checkNUE. checkLnCA is disabled but keeps its check, and turning an
    // area back on does not restore the cleared ones.
    auto handler = [=](QCheckBox* other, bool on) {
        if (on) {
            for (QWidget* w : std::initializer_list<QWidget*>{ln, uca, sca, nue, speed, memory})
                w->setEnabled(true);
        } else if (!other->isChecked()) {
            ln->setEnabled(false);
            for (QCheckBox* b : {uca, sca, nue}) {
                b->setChecked(false);
                b->setEnabled(false);
            }
            speed->setEnabled(false);
            memory->setEnabled(false);
        }
    };
    QObject::connect(ca, &QCheckBox::toggled, f, [=](bool on) { handler(da, on); });
    QObject::connect(da, &QCheckBox::toggled, f, [=](bool on) { handler(ca, on); });
    okCancel(f, 3300);
}

void buildFlat(FakeForm* f) {
    f->setWindowTitle("Common Terrain Attributes");
    QGroupBox* g = f->frame("Frame3", "Attribute:", 120, 1800);
    int top = 200;
    QRadioButton* shaded = nullptr;
    for (const char* n : {"optSlope", "optAspect", "optPlanCurv", "optProfileCurv",
                          "optTangentialCurv", "optShadedRelief"}) {
        QRadioButton* b = f->option(n, n, top, g, top == 200);
        if (std::string(n) == "optShadedRelief") shaded = b;
        top += 255;
    }
    QLabel* l2 = f->label("Label2", "Sun angle:", 2000, nullptr);
    QLineEdit* sun = f->textBox("txtSunAngle", 2000, nullptr, 2000);
    // The angle is filled in while the box is hidden, so it is already there when shaded relief is
    // chosen.
    sun->setText("45");
    l2->hide();
    sun->hide();
    QObject::connect(shaded, &QRadioButton::toggled, f, [=](bool on) {
        l2->setVisible(on);
        sun->setVisible(on);
    });
    okCancel(f, 2400);
}

void buildFilter(FakeForm* f) {
    f->setWindowTitle("Filter");
    QGroupBox* g = f->frame("Frame3", "Filter type:", 120, 900);
    f->option("optMean", "mean", 200, g, true);
    f->option("optPercentile", "percentile", 460, g);
    f->frame("Frame2", "Output Image Name:", 1100, 735);
    okCancel(f, 2400);
}

void buildSta(FakeForm* f) {
    f->setWindowTitle("Secondary Terrain Attributes");
    f->check("checkWI", "Wetness Index", 200, nullptr);
    f->check("checkRSP", "Relative Stream Power", 460, nullptr);
    f->check("checkLS", "Sediment Transport Capacity Index", 720, nullptr);
    okCancel(f, 2400);
}

void buildCostPath(FakeForm* f) {
    f->setWindowTitle("Cost Pathway Analysis");
    f->frame("Frame1", "Destination Image", 120, 735);
    f->frame("Frame3", "Cost Accumulation Image:", 960, 735);
    f->frame("Frame2", "Output Name:", 1800, 735);
    okCancel(f, 2640);
}

void buildPattern(FakeForm* f) {
    f->setWindowTitle("Polygon Analysis");
    QGroupBox* g = f->frame("Frame3", "Analysis:", 120, 1000);
    f->option("optDominantNeighbour", "Find the neighbour with the longest shared border", 200, g);
    // The second option starts checked here, not the first, so the dialog's starting choice
    // differs from the order shown.
    f->option("optPerimeter", "Calculate Perimeter", 460, g, true);
    f->option("optArea", "area", 720, g);
    okCancel(f, 2400);
}

void buildNewImage(FakeForm* f) {
    f->setWindowTitle("Save as New Image");
    f->frame("Frame2", "New Image Name", 120, 735);
    okCancel(f, 2400);
}

// What a factory needs to finish a form. A null build leaves the form without widgets of its own.
struct Design {
    int height;
    void (*build)(FakeForm*);
};

// Classes not listed fall through to a bare form of the plain height, so a new dialog in the
// tables needs a row here once a test wants its widgets.
Design designOf(const std::string& cls) {
    if (cls == "frmDepit") return {kDepitHeight, buildDepit};
    if (cls == "frmSpread") return {kSpreadHeight, buildSpread};
    if (cls == "frmLandscapePosition") return {kLandscapeHeight, buildLandscape};
    if (cls == "frmIE") return {4200, buildRasterImportExport};
    if (cls == "frmIEVec") return {3200, buildVectorImportExport};
    if (cls == "frmCatchmentArea") return {4000, buildCatchmentArea};
    if (cls == "frmFlat") return {kPlainHeight, buildFlat};
    if (cls == "frmFilter") return {kPlainHeight, buildFilter};
    if (cls == "frmSTA") return {kPlainHeight, buildSta};
    if (cls == "frmCostPath") return {kPlainHeight, buildCostPath};
    if (cls == "frmPatternAnalysis") return {kPlainHeight, buildPattern};
    if (cls == "frmNewImage") return {kPlainHeight, buildNewImage};
    return {kPlainHeight, nullptr};
}

// A set, because several rows may open the same dialog, as the three mnuWI items do with frmSTA,
// and a class should be registered once. Rows that open no dialog are skipped. The two classes
// added at the end are included whatever the tables say.
std::set<std::string> tableClasses() {
    std::set<std::string> classes;
    for (const auto& top : kuv::gui::menuTables()) {
        for (const auto& r : top.rows) {
            if (!r.open.dialogClass.empty()) classes.insert(r.open.dialogClass);
        }
    }
    for (const auto& r : kuv::gui::toolbarTable()) {
        if (!r.open.dialogClass.empty()) classes.insert(r.open.dialogClass);
    }
    classes.insert("frmSysSettings");
    classes.insert("frmCoord");
    return classes;
}

}  // namespace

void registerFakeDialogs() {
    for (const std::string& cls : tableClasses()) {
        // The factory runs later, whenever the dialog is opened, so it keeps its own copy of the
        // class name. Each run makes a new form, which is how formCount can tell repeated openings
        // apart. Widgets are built before the form is framed and sized.
        kuv::gui::registerDialog(cls, [cls] {
            auto* f = new FakeForm(QString::fromStdString(cls));
            const Design d = designOf(cls);
            if (d.build) d.build(f);
            kuv::gui::frameDialog(f);
            kuv::gui::setDialogSize(f, kFormWidth, d.height);
            return f;
        });
    }
}

// Walks the same class list as the registration, so the two stay matched as long as the tables do
// not change in between.
void unregisterFakeDialogs() {
    for (const std::string& cls : tableClasses()) kuv::gui::unregisterDialog(cls);
}

StandInMainWindow::StandInMainWindow() {
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    strip = new QWidget;
    strip->setObjectName("Picture1");
    strip->setFixedHeight(twips(420));
    area = new QMdiArea;
    layout->addWidget(strip);
    layout->addWidget(area);
    window.setCentralWidget(central);
    lblHelp = new QLabel;
    lblHelp->setObjectName("lblHelp");
    window.statusBar()->addWidget(lblHelp, 1);
    window.setWindowTitle("Quorvel");
    QPixmap icon(16, 16);
    icon.fill(Qt::darkGreen);
    window.setWindowIcon(QIcon(icon));
    window.resize(1200, 800);
    // Dialog and menu code finds the window and its MDI area through this call, so it comes before
    // a test can open anything.
    kuv::gui::setMainWindow(&window, area);
    window.show();
    // Lets the pending show and layout events run, so that sizes are settled when the test starts
    // reading them.
    QCoreApplication::processEvents();
}

// The main window is withdrawn first so that nothing looks it up while it is closing. The body
// runs before the members are destroyed, so the area is still there to close its windows; those
// made by addWindow are deleted through queued events, hence settle at the end.
StandInMainWindow::~StandInMainWindow() {
    kuv::gui::setMainWindow(nullptr, nullptr);
    area->closeAllSubWindows();
    kuv::test::settle();
}

// The left edge that centres a dialog, worked out in twips at 15 to the pixel and cut back to
// whole pixels. For a window 1200 wide and a dialog 301 wide: 18000 / 2 - 4515 / 2 = 6742.5, and
// 6742.5 / 15 = 449.5 gives 449. A dialog wider than the window gives a negative result, cut
// toward zero.
int StandInMainWindow::standardLeft(int dialogWidthPixels) const {
    const float mainWidth = static_cast<float>(window.width() * 15);
    const float left = mainWidth / 2.0f - static_cast<float>(dialogWidthPixels * 15) / 2.0f;
    return static_cast<int>(std::trunc(left / 15));
}

QMdiSubWindow* StandInMainWindow::addWindow(const QString& caption, int widthPx, int heightPx) {
    auto* w = new QWidget;
    w->setWindowTitle(caption);
    QMdiSubWindow* sub = area->addSubWindow(w);
    // Closing the window deletes it, so the returned pointer, owned by the area, must not be used
    // after that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(widthPx, heightPx);
    sub->show();
    return sub;
}

std::filesystem::path programFolder() {
    // An empty variable counts as unset. The fallback is the bin folder beside the one holding the
    // test executable, and asking for that folder requires the application object to exist
    // already.
    if (const char* folder = std::getenv("KUV_PROGRAM_FOLDER"); folder && *folder) return folder;
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / ".." /
           "bin";
}

void StandInShellTest::SetUp() {
    // The dialogs come first so that menus a test builds on this window find them at once and
    // start enabled.
    registerFakeDialogs();
    main = std::make_unique<StandInMainWindow>();
}

void StandInShellTest::TearDown() {
    // The window and its children go while their dialogs are still registered. Clearing the flags
    // last also undoes what closing them may have changed, so the next test starts from the
    // defaults.
    main.reset();
    unregisterFakeDialogs();
    kuv::shellFlags() = {};
}

}  // namespace kuv::test
