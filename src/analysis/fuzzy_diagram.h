#pragma once
// FuzzyDiagram: the Fuzzy Membership dialog's picture Picture1. It paints
// the membership curve of the chosen model (both boundaries, lower only,
// upper only: the forms imgBoth, imgBottom and imgUpper), the axes, the 0.5
// level, the dashed verticals at b and at the ends of the transition
// widths, the ticks under b and the pointers of the d labels. The labels are
// child labels (lbl100, lbl50, lbl0, lblB1, lblD1, lblB2, lblD2) that the
// dialog's option handlers show, hide and caption.

#include <string>
#include <vector>

#include <QLabel>
#include <QWidget>

#include "analysis/fuzzy_membership.h"

namespace kuv::gui {

class FuzzyDiagram : public QWidget {
    Q_OBJECT
  public:
    explicit FuzzyDiagram(QWidget* parent);

    // Which curve is painted, and which b and d labels and lines show.
    void setModel(FuzzyModel model);
    FuzzyModel model() const { return model_; }
    // The axis labels "1.0", "0.5", "0.0" or "100", "50", "0".
    void setPercentages(bool percentages);

    // The names of the lines painted now (Line1, Line2, Line3, Line4,
    // Line5, lineB1, lineB2, lineD1, lineD2, lineD1point, lineD2point,
    // lineD1pointstick, lineD2pointstick), as the option handlers show and
    // hide them.
    std::vector<std::string> linesShown() const;
    // The picture's name for the form now painted: imgBoth, imgBottom or
    // imgUpper.
    const char* pictureName() const;

    QLabel* lbl100;
    QLabel* lbl50;
    QLabel* lbl0;
    QLabel* lblB1;
    QLabel* lblD1;
    QLabel* lblB2;
    QLabel* lblD2;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Positions along the value axis (0..1) of b1, b1 + d1, b2 − d2 and b2
    // for the current model.
    struct Marks {
        double b1, full1, full2, b2;
    };
    Marks marks() const;
    void placeLabels();
    QPointF at(double x, double y) const;

    FuzzyModel model_ = FuzzyModel::Both;
};

}  // namespace kuv::gui
