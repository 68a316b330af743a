#pragma once
// frmDialog2: the palette file dialog of the palette manager, one shared
// instance. It opens in the palettes folder and answers with the full path
// of the chosen palette file, handed to the requester, which then gets the
// focus. Saving over an existing palette is left to the requester, which
// writes the new file in place of the old one in one step.

#include <functional>
#include <string>

#include <QPointer>

#include "dialogs/file_list_dialog.h"

namespace kuv::gui {

inline constexpr const char* kPaletteFilter = "|KUV Palette File (*.plt)|";

struct PaletteFileRequest {
    // The window that asks (the palette manager); the answer goes to it only.
    QPointer<QObject> requester;
    // Save As ("Save Palette File As") instead of Open ("Open Palette File").
    bool save = false;
    // Put into the name box (Save As: the current palette's name).
    std::string proposedName;
    // Takes the full path of the palette file.
    std::function<void(const std::string& path)> onResult;
};

class frmDialog2 : public FileListDialog {
    Q_OBJECT
  public:
    static frmDialog2* request(PaletteFileRequest request);
    static frmDialog2* current();

  protected:
    std::string chosenName() const override;
    std::string nameBoxForSelection(const std::string& fileName) const override;
    bool deletesDataFile() const override { return false; }

  private:
    frmDialog2();
    bool load(PaletteFileRequest request);
};

}  // namespace kuv::gui
