/*
 * Builds the main window as a column of toolbar strip, MDI area and status bar, then registers
 * itself and its area as the application's main window and has the menus built. The toolbar comes
 * later, in layOutToolbarStrip, because it needs the finished menus and the help label. The status
 * bar calls back into the window on each resize so that its items follow the right edge. Closing
 * is decided by the child windows: one that stays visible stops it.
 */
#include "shell/frmKUV.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "dialogs/app_context.h"
#include "dialogs/form_style.h"
#include "settings/settings_file.h"
#include "shell/menu_wiring.h"

namespace kuv::gui {

namespace {

// The toolbar strip: keeps a white highlight line along its top edge.
class ToolbarStrip : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Qt::white);
        // The length is fixed at 20000 twips rather than taken from the strip; whatever runs past
        // a narrower strip is clipped.
        p.drawLine(0, 0, twips(20000), 0);
    }
};

// The status bar: keeps the progress box and the status text at the right edge.
class StatusStrip : public QWidget {
  public:
    StatusStrip(frmKUV* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

  protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // This reads picProgress_ and lblModule_ of the owner, so both must exist before a resize
        // event reaches the strip.
        owner_->placeStatusItems();
    }

  private:
    frmKUV* owner_;
};

}  // namespace

frmKUV::frmKUV(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmKUV"));
    setWindowTitle(QStringLiteral("Quorvel"));
    setFont(formFont());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    picture1_ = new ToolbarStrip(central);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setFixedHeight(twips(kStripDesignHeight));
    layout->addWidget(picture1_);

    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    // When the active child hides or closes (a tool dialog at the end of its
    // run), the one active before it takes over: in creation order, the
    // area would wrap round to the first image window opened.
    mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    layout->addWidget(mdi_, 1);

    picStatusBar_ = new StatusStrip(this, central);
    picStatusBar_->setObjectName(QStringLiteral("picStatusBar"));
    picStatusBar_->setFixedHeight(twips(kStatusBarHeight));
    layout->addWidget(picStatusBar_);

    lblHelp_ = new QLabel(picStatusBar_);
    lblHelp_->setObjectName(QStringLiteral("lblHelp"));
    setTwipsGeometry(lblHelp_, 120, 30, 6495, 195);
    // 195 twips can be lower than a line of the current font, so the height is raised to the
    // font's where needed.
    lblHelp_->setFixedHeight(std::max(lblHelp_->height(), lblHelp_->fontMetrics().height()));

    lblModule_ = new QLabel(QStringLiteral("Currently Running: "), picStatusBar_);
    lblModule_->setObjectName(QStringLiteral("lblModule"));
    lblModule_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblModule_->setGeometry(0, twips(30), twips(4695),
                            std::max(twips(195), lblModule_->fontMetrics().height()));
    lblModule_->hide();

    picProgress_ = new QFrame(picStatusBar_);
    picProgress_->setObjectName(QStringLiteral("picProgress"));
    picProgress_->setAutoFillBackground(true);
    QPalette white = picProgress_->palette();
    white.setColor(QPalette::Window, white.color(QPalette::Base));
    picProgress_->setPalette(white);
    picProgress_->setGeometry(0, twips(40), twips(2175), twips(195));
    picProgress_->hide();

    shpProgress_ = new QFrame(picProgress_);
    shpProgress_->setObjectName(QStringLiteral("shpProgress"));
    shpProgress_->setAutoFillBackground(true);
    QPalette green = shpProgress_->palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    shpProgress_->setPalette(green);
    // The bar is 255 twips high inside a box of 195; as a child of the box it is clipped there and
    // fills the full height.
    shpProgress_->setGeometry(0, 0, twips(375), twips(255));
    shpProgress_->hide();

    setCentralWidget(central);
    resize(twips(kDesignWidth), twips(kDesignHeight));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    setWorkspaceColour(kuv::kDefaultWorkspaceColour);
    placeStatusItems();

    kuv::gui::setMainWindow(this, mdi_);

    menus_ = buildMainMenus(this, picture1_);
}

frmKUV::~frmKUV() {
    // The registration is cleared just when it still names this window, so that another window
    // registered since then keeps its place.
    if (kuv::gui::mainWindow() == this) kuv::gui::setMainWindow(nullptr, nullptr);
}

void frmKUV::setWorkspaceColour(std::int32_t value) {
    workspaceColour_ = value;
    mdi_->setBackground(QBrush(colourFromValue(value)));
}

void frmKUV::layOutToolbarStrip() {
    picture1_->setFixedHeight(twips(kStripHeight));
    // The toolbar is built on the first call alone; a repeated call merely sets the height and
    // repaints.
    if (!toolbar_) toolbar_ = buildToolbar(picture1_, mdi_->viewport(), lblHelp_, menus_);
    picture1_->update();
}

// Works from right to left, since the label's place depends on the new place of the progress box.
// In pixels, with a bar 1000 wide, a margin of 13, a box of 145 and a label of 313, the box goes
// to 1000 - 145 - 13 = 842 and the label to 842 - 313 - 13 = 516.
void frmKUV::placeStatusItems() {
    const int margin = twips(200);
    picProgress_->move(picStatusBar_->width() - picProgress_->width() - margin, picProgress_->y());
    lblModule_->move(picProgress_->x() - lblModule_->width() - margin, lblModule_->y());
}

void frmKUV::closeEvent(QCloseEvent* event) {
    // Every child window closes through its own closing behaviour; one
    // that refuses keeps the program running.
    mdi_->closeAllSubWindows();
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        // Visibility is the test because a sub-window that has closed can still be in the list
        // until its deferred deletion runs.
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

}  // namespace kuv::gui
