#pragma once
// frmLandscapePosition: the dialog of the five relative-landscape-position
// measures. Each menu item opens a new instance with its mode word (the
// Tag), caption and layout preset; the watershed and channel modes show the
// second input frame. OK (or Enter in the output box) runs
// runLandscapePosition.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "terrain/run_landscape_position.h"

namespace kuv::gui {

class frmLandscapePosition : public ToolDialog {
    Q_OBJECT
  public:
    frmLandscapePosition();

    // What the controls hold, as the run procedure takes it.
    LandscapePositionOptions options() const;
    // OK: validates and runs the mode of the Tag.
    void doYourThing();
    // Asks the file dialog for an image; the answer goes to the box that
    // asked (1 txtDEM, 2 txtWatershed).
    void OpenFile();

    int askingBox = 0;

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame3;
    QLineEdit* txtWatershed;
    QPushButton* cmdOpenFile2;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    void openFor(int box);
};

}  // namespace kuv::gui
