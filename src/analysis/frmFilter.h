#pragma once
// frmFilter: "Filter", the moving-window filters. The user names an input
// and an output image, a window size (listed or typed) and shape (a click
// on the square or the circle: the chosen one is blue) and one of ten
// filters; OK (or Enter in the output box) runs runFilter. GIS Analysis ›
// Filter and the toolbar open its shared instance; Image Processing ›
// Filter and Local Elevation Percentile a new one.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "analysis/run_filter.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

// A picture of one window shape, filled pure blue while it is the chosen
// one and black otherwise; a click asks to choose it.
class FilterShapePicture : public QWidget {
    Q_OBJECT
  public:
    FilterShapePicture(bool circle, QWidget* parent);
    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);
    QColor fill() const;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool circle_;
    bool chosen_ = false;
};

class frmFilter : public ToolDialog {
    Q_OBJECT
  public:
    frmFilter();

    FilterOptions options() const;
    void doYourThing();

    QGroupBox* Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame4;
    QLabel* Label1;
    QComboBox* cboWindowSize;
    QLabel* Label2;
    FilterShapePicture* Picture1;  // the square
    FilterShapePicture* Picture2;  // the circle
    QGroupBox* Frame1;
    QRadioButton* optMean;
    QRadioButton* optMedian;
    QRadioButton* optMode;
    QRadioButton* optGaussian;
    QRadioButton* optHighPass;
    QRadioButton* optMax;
    QRadioButton* optMin;
    QRadioButton* optNZV;
    QRadioButton* optDiversity;
    QRadioButton* optPercentile;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    // A click on a shape: the black one takes the blue, the blue one stays.
    void choose(FilterShapePicture* shape);
};

}  // namespace kuv::gui
