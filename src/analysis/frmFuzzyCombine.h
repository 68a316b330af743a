#pragma once
// frmFuzzyCombine: "Fuzzy Combination". The user names the common prefix of
// a numbered group of images and the number of images in it (2 to 32,765,
// set by the scroll bar beside the count); OK runs runFuzzyCombination. A
// new instance per menu click.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "analysis/run_fuzzy_combination.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmFuzzyCombine : public ToolDialog {
    Q_OBJECT
  public:
    frmFuzzyCombine();

    // The scroll bar's maximum; the count is kMax − value, so the upper
    // arrow (value − 1) raises it.
    static constexpr int kMax = 32767;

    FuzzyCombinationOptions options() const;
    int count() const;
    void doYourThing();

    QLabel* Label1;
    QGroupBox* Frame1;
    QLineEdit* txtPrefix;
    QLabel* Label2;
    QLineEdit* txtNumFiles;
    QScrollBar* VScroll1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

}  // namespace kuv::gui
