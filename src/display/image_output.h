#pragma once
// The image window's output commands: printing the active image window,
// saving it as a metafile in the working directory, and copying its view to
// the clipboard. All three draw nothing when no image window is active.

#include <memory>

#include "display/device_drawing.h"
#include "display/post_image.h"
#include "display/print_layout.h"

class QPrinter;

namespace kuv::gui {

class frmPic;

// An image window as the device drawing reads it.
class PicDeviceWindow : public DeviceWindow {
  public:
    explicit PicDeviceWindow(frmPic& window);
    const ImageWindowState& state() const override;
    WindowBox scaleBarBox() const override;
    double scaleWidth() const override;
    bool beginPicture() override;
    bool pictureRows(int r0, int r1, std::uint8_t* bytes, std::size_t stride) override;
    int createPalette(PaletteColours& matPalette, const std::string& path) override;
    void setLayerPalette(std::size_t j, const std::string& path) override;
    void openSettingsDialog() override;

  private:
    frmPic& w_;
    PostImageStrips strips_;
};

// getRowsCols of the window as a geometry.
WindowGeometry geometryOf(const frmPic& window);

struct PrintOutcome {
    bool printed = false;
    // The page read back (twips), its resolution and the image's layout.
    double pageWidth = 0, pageHeight = 0, dpi = 0;
    PrintedImageLayout layout;
};

// File > Print Image and the toolbar's print button: the active image window
// on one page of the printer the settings name (the current one when none
// matches), or of `printer` when one is handed in (tests). Messages
// (exclamation, "An Error Has Occurred"): "No image is open to print.",
// "No printer is installed.", "The margins leave no room on the page for the
// image.", "The printer could not start printing.", "The printer did not take
// the document."; a drawing that failed (already reported) cancels the job.
PrintOutcome printImage(QPrinter* printer = nullptr);

// Display > Save as Metafile: WD/<image name>.wmf.
void saveMetafile();

// Display > Save Image to Clipboard: the clipboard is emptied and takes the
// active window's picture of its current view (without the scale-bar box);
// with no window "Please select an open image to be pasted to the clipboard".
void copyToClipboard();

}  // namespace kuv::gui
