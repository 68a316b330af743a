#pragma once
// frmGrid, "Grid Properties": the spacing, origin and line colour of the
// grid the active image window draws. One shared instance; each opening
// starts at "1000", "0", "0" and black, and a second command while it is
// open only places and shows it.

#include <cstdint>

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "display/annotation_settings.h"

namespace kuv::gui {

class frmGrid : public ToolDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 2625;
    static constexpr int kHeight = 2640;

    frmGrid();
    static frmGrid* loaded();

    // OK and Enter: checks the entries and writes them into the active
    // image window, which draws its view again with the grid; the dialog
    // then closes. Refused entries leave it open; with no image window it
    // closes at once.
    void applyGrid();
    // A click on the sample: the colour chooser, asked for this dialog.
    void chooseColour();
    GridEntries entries() const;
    std::int32_t sampleColour() const;
    void setSampleColour(std::int32_t colour);

    QLineEdit *txtGridSpace, *txtOriginX, *txtOriginY;
    QFrame* Picture1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kuv::gui
