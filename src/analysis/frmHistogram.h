#pragma once
// frmHistogram: "Image Histogram". The user names an image, the bin size and
// the range of values to count (preset from the image's header when its
// name changes), whether the counts are cumulative, and optionally a mask
// image with the value it must hold; OK (or Enter in the name box, or Enter
// released in a number box) runs runHistogram, which shows the chart. A new
// instance per opening.

#include <filesystem>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_histogram.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmHistogram : public ToolDialog {
    Q_OBJECT
  public:
    frmHistogram();

    HistogramOptions options() const;
    void doYourThing();
    // The range preset: the header's minimum and maximum into the range
    // boxes, when the name in txtDEM resolves to another image than the one
    // they were last filled from.
    void presetRange();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLabel* Label3;
    QLineEdit* txtContInt;
    QLabel* Label1;
    QLineEdit* txtLowestCont;
    QLabel* Label2;
    QLineEdit* txtHighestCont;
    QCheckBox* chkCummulative;
    QLabel* Label5;
    QRadioButton* optYes;
    QRadioButton* optNo;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QLabel* Label4;
    QLineEdit* txtMaskValue;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    // The mask controls stand only while "Yes" is selected.
    void showMask(bool shown);
    std::filesystem::path presetFrom_;
};

}  // namespace kuv::gui
