#pragma once
// The about box: the program's picture with its version, closed by any key
// that produces a character or by a click on the picture. One at a time.

#include <QWidget>

class QLabel;

namespace kuv::gui {

class frmAbout : public QWidget {
    Q_OBJECT

  public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* Image1() const { return image1_; }
    QLabel* Label2() const { return label2_; }

    // The one about box, or nullptr when none is open.
    static frmAbout* instance();
    // The Help menu's command: loads the box if needed, places it centred
    // at Top 1000 and shows it.
    static frmAbout* open();

    static constexpr int kWidth = 9735;
    static constexpr int kHeight = 4200;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* image1_;
    QLabel* label2_;
};

}  // namespace kuv::gui
