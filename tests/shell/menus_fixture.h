#pragma once
// A stand-in main window (menu bar, toolbar strip, MDI area, help label) and
// stand-in tool dialogs: forms with the designed controls, names and places
// of the dialogs the menus open, and the click behaviours the openers rely on.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/gui_support.h"

namespace kuv::test {

// A form whose controls are placed in twips (15 per pixel).
class FakeForm : public QWidget {
  public:
    explicit FakeForm(const QString& dialogClass);
    QGroupBox* frame(const char* name, const char* caption, int top, int height,
                     QWidget* parent = nullptr, int left = 120, int width = 4400);
    QLabel* label(const char* name, const char* caption, int top, QWidget* parent, int left = 120);
    QRadioButton* option(const char* name, const char* caption, int top, QWidget* parent,
                         bool checked = false, int left = 120);
    QCheckBox* check(const char* name, const char* caption, int top, QWidget* parent,
                     bool checked = false, int left = 120);
    QLineEdit* textBox(const char* name, int top, QWidget* parent, int left = 120);
    QPushButton* button(const char* name, const char* caption, int top, QWidget* parent = nullptr,
                        int left = 120);

    QString dialogClass;
    QStringList clicks;  // the options whose click behaviour ran, in order
};

// Every stand-in dialog made so far that still exists, of one class.
std::vector<FakeForm*> forms(const QString& dialogClass);
FakeForm* lastForm(const QString& dialogClass);
int formCount(const QString& dialogClass);

// Registers a stand-in for every class the menu and toolbar tables name.
void registerFakeDialogs();
void unregisterFakeDialogs();
// The designed outer sizes of the stand-ins, in twips.
constexpr int kFormWidth = 4800;
constexpr int kDepitHeight = 4470;
constexpr int kSpreadHeight = 3675;
constexpr int kLandscapeHeight = 3570;
constexpr int kPlainHeight = 3000;

// The stand-in main window, registered as the program's main window.
class StandInMainWindow {
  public:
    StandInMainWindow();
    ~StandInMainWindow();

    QMainWindow window;
    QWidget* strip = nullptr;  // Picture1
    QMdiArea* area = nullptr;
    QLabel* lblHelp = nullptr;

    // Left of a dialog of that outer width (pixels) by the standard placement.
    int standardLeft(int dialogWidthPixels) const;
    // Adds a plain child window (an image window stand-in) and shows it.
    QMdiSubWindow* addWindow(const QString& caption, int widthPx, int heightPx);
};

// The setting of the menu and toolbar tests: the stand-in dialogs
// registered and a stand-in main window; afterwards both are gone and the
// shell's flags are back to their defaults. Fixtures that override SetUp or
// TearDown call these first.
class StandInShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<StandInMainWindow> main;
};

// The build's program folder (bin/, where assets/ is copied): KUV_PROGRAM_FOLDER,
// else bin/ beside the test programs' folder.
std::filesystem::path programFolder();

}  // namespace kuv::test
