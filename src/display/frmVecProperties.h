#pragma once
// frmVecProperties, "Vector Display Attributes": edits the drawing order,
// visibility, fill, line width, point size, palette and legend name of the
// overlay layers of one image window. It works on a copy of the window's
// nine layer lists and writes the whole copy back into that same window
// (then one redraw) on Apply, on OK after a change, and on Enter in the
// legend-name or palette box. Each opening makes a new dialog.

#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "display/image_window_state.h"

namespace kuv::gui {

class frmPic;

// A button showing a black triangle pointing up or down, blue while pressed.
class TriangleButton : public QAbstractButton {
    Q_OBJECT
  public:
    TriangleButton(bool up, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool up_;
};

class frmVecProperties : public ToolDialog {
    Q_OBJECT
  public:
    static constexpr const char* kCaption = "Vector Display Attributes";
    static constexpr const char* kNoLayers = "No vector files loaded";
    static constexpr const char* kLayersChanged =
        "The vector layers of this image have changed; close this dialog and open it again.";

    // A new dialog on the layers of `w`, showing `layer` (0 when out of
    // range); hidden, for the caller to place and show. Without a layer:
    // "No vector files loaded", and nullptr.
    static frmVecProperties* openFor(frmPic& w, int layer);

    // Opens the file dialog for the selected layer's palette.
    void openPalette();
    // Takes a name chosen in the file dialog: a bare name from the palettes
    // folder, or a full path.
    void takePalette(const std::string& name);
    // Writes the working copy back into the window it was opened for and
    // redraws it once. False (with a message) when that window has closed
    // or its layers are no longer those of the copy.
    bool writeBack();

    int selectedLayer() const;
    bool changed() const { return changed_; }
    const ImageWindowState& workingCopy() const { return copy_; }

    QLabel *Label1, *Label6, *Label7, *Label2, *Label3;
    QListWidget* listVec;
    TriangleButton *cmdUp, *cmdDown;
    QCheckBox *chkVisible, *chkFill;
    QComboBox *cboLineWidth, *cboPointSize;
    QLineEdit *txtPalette, *txtLeg;
    QPushButton *cmdPalette, *cmdOK, *cmdApply, *cmdCancel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit frmVecProperties(frmPic& w);
    void showLayer(int k);
    void setChanged(bool on);
    void reorder(int step);
    void apply();
    void ok();
    std::string& entry(std::vector<std::string>& list);

    QPointer<frmPic> target_;
    ImageWindowState copy_;
    bool changed_ = false;
    bool filling_ = false;
    std::string whichFile_;
};

// The palette name shown for a palette entry: the part after the last
// folder separator less its four-character extension (shown whole when
// shorter than four characters).
std::string paletteShownName(const std::string& entry);
// The palette entry built from a typed or picked palette text: the text
// itself when it holds a folder separator, else the palettes folder's file
// of that name with ".plt".
std::string paletteEntryFromText(const std::string& text);
// A layer's name in the dialog's list: the short name for a file lying
// directly in the working directory, else the full path.
std::string layerDisplayName(const std::string& vectorPath);

}  // namespace kuv::gui
