#pragma once
// frmPatternAnalysis: "Polygon Analysis", the perimeter, area or dominant
// neighbour of every class of an integer image, as an image, a report or
// both. OK (or Enter in the output box) runs runPatternAnalysis. Each
// opener makes a new instance.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_pattern_analysis.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmPatternAnalysis : public ToolDialog {
    Q_OBJECT
  public:
    frmPatternAnalysis();

    PatternAnalysisOptions options() const;
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtInput;
    QPushButton* cmdOpenFile;
    QLabel* Label1;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optPerimeter;
    QRadioButton* optArea;
    QRadioButton* optDominantNeighbour;
    QLabel* Label2;
    QCheckBox* chkImageOutput;
    QCheckBox* chkTextOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
