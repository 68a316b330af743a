#pragma once
// The main window: the program's only top-level window, the parent of
// every child window (an MDI area), with the toolbar strip Picture1 along
// the top and the status bar picStatusBar along the bottom.

#include <cstdint>

#include <QMainWindow>

class QFrame;
class QLabel;
class QMdiArea;

namespace kuv::gui {

class MainMenus;
class Toolbar;

class frmKUV : public QMainWindow {
    Q_OBJECT

  public:
    explicit frmKUV(QWidget* parent = nullptr);
    ~frmKUV() override;

    QMdiArea* mdiArea() const { return mdi_; }
    QWidget* Picture1() const { return picture1_; }
    QWidget* picStatusBar() const { return picStatusBar_; }
    QLabel* lblHelp() const { return lblHelp_; }
    QLabel* lblModule() const { return lblModule_; }
    QFrame* picProgress() const { return picProgress_; }
    QFrame* shpProgress() const { return shpProgress_; }
    MainMenus* menus() const { return menus_; }
    Toolbar* toolbar() const { return toolbar_; }

    // The workspace (background) colour, red + 256 green + 65536 blue.
    void setWorkspaceColour(std::int32_t value);
    std::int32_t workspaceColour() const { return workspaceColour_; }

    // Start-up's layout steps: the toolbar strip at its working height with
    // its highlight line, and the status items at the right edge.
    void layOutToolbarStrip();
    void placeStatusItems();

    // Design sizes in twips.
    static constexpr int kDesignWidth = 10605;
    static constexpr int kDesignHeight = 5340;
    static constexpr int kStripDesignHeight = 975;
    static constexpr int kStripHeight = 420;
    static constexpr int kStatusBarHeight = 330;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QMdiArea* mdi_ = nullptr;
    QWidget* picture1_ = nullptr;
    QWidget* picStatusBar_ = nullptr;
    QLabel* lblHelp_ = nullptr;
    QLabel* lblModule_ = nullptr;
    QFrame* picProgress_ = nullptr;
    QFrame* shpProgress_ = nullptr;
    std::int32_t workspaceColour_ = 0;
    MainMenus* menus_ = nullptr;
    Toolbar* toolbar_ = nullptr;
};

}  // namespace kuv::gui
