#pragma once
// The Save As New Image dialog: saves the active image window's view as a
// new image, or (captioned "Save Composition As") its whole display state
// as a composition file. The caption selects what OK does; a failure is
// reported and the dialog stays open for another name.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmNewImage : public ToolDialog {
    Q_OBJECT
  public:
    frmNewImage();

    // "Save as New Image" and the panel's "Crop Image": the shared instance,
    // centred at Top 1000 twips.
    static frmNewImage* openNewImage();
    // "Save as KUV Composition File (.kvc)": a new instance captioned "Save
    // Composition As" with the frame caption "Composition File Name".
    static frmNewImage* openComposition();
    // The shared instance if it is loaded.
    static frmNewImage* loaded();

    // OK: saves according to the caption; true when saved (the dialog then
    // closes). Does nothing while a save is in progress.
    bool newImage();

    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
