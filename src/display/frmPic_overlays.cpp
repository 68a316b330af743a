// The image window's vector overlays on screen: the layers drawn over the
// picture through the device drawing that printing and metafiles use, with
// the screen's geometry, and the messages of that drawing held back until
// the redraw is over.

#include <QPainter>

#include <algorithm>

#include "display/device_drawing.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"
#include "display/overlay_layers.h"
#include "display/painter_device.h"
#include "host/host.h"
#include "raster/message_texts.h"
#include "vector/vector_file.h"

namespace kuv::gui {

namespace {

// The window as the layer drawing reads it, on screen: palettes are read
// without a box of their own, and every message is queued.
class ScreenLayers : public DeviceWindow {
  public:
    using Queue = std::function<void(const std::string& key, std::function<void()> show)>;
    ScreenLayers(ImageWindowState& st, Queue queue) : st_(st), queue_(std::move(queue)) {}

    const ImageWindowState& state() const override { return st_; }
    WindowBox scaleBarBox() const override { return {}; }
    double scaleWidth() const override { return st_.viewWidthCells; }
    bool beginPicture() override { return false; }
    bool pictureRows(int, int, std::uint8_t*, std::size_t) override { return false; }

    int createPalette(PaletteColours& matPalette, const std::string& path) override {
        // The window's own palette counters stay those of its image.
        if (std::optional<int> n = readLayerPalette(path, matPalette)) return *n;
        // The table stays black: the layer is drawn in colour 0.
        queue_(layerKey() + "\n" + path + "\nnot found",
               [] { host().message(MessageIcon::Exclamation, kTitleError, "Palette not found."); });
        return 0;
    }
    void setLayerPalette(std::size_t j, const std::string& path) override {
        if (j < st_.listPalette.size()) st_.listPalette[j] = path;
        // The path at hand has been warned about with the one it replaced.
        if (notLocated_) queue_(layerKey() + "\n" + path + "\nnot located", {});
        notLocated_ = false;
    }
    void openSettingsDialog() override {}
    void paletteNotLocated(std::size_t j) override {
        notLocated_ = true;
        const std::string missing = j < st_.listPalette.size() ? st_.listPalette[j] : "";
        queue_(layerKey() + "\n" + missing + "\nnot located", [] {
            host().message(MessageIcon::Exclamation, kTitleError, "Default palette not located");
            if (displayHooks().openSettingsDialog) displayHooks().openSettingsDialog();
        });
    }
    void layerFileDamaged(std::size_t j, const std::filesystem::path& path,
                          std::uint64_t offset) override {
        (void)j;
        queue_(path.string() + "\ndamaged",
               [path, offset] { showVectorFileDamaged(path, offset); });
    }
    // The layer whose palette is read next: the messages are keyed by it.
    void layerStarting(std::size_t j) override {
        current_ = j;
        notLocated_ = false;
    }

  private:
    std::string layerKey() const {
        return current_ < st_.listVecOverlay.size() ? st_.listVecOverlay[current_] : "";
    }
    ImageWindowState& st_;
    Queue queue_;
    std::size_t current_ = 0;
    bool notLocated_ = false;
};

}  // namespace

void frmPic::queueNotice(const std::string& key, std::function<void()> show) {
    if (std::find(noticesShown_.begin(), noticesShown_.end(), key) != noticesShown_.end()) return;
    noticesShown_.push_back(key);
    // A key without a message only marks it as told.
    if (show) noticesPending_.push_back(std::move(show));
}

void frmPic::showNotices() {
    std::vector<std::function<void()>> pending;
    pending.swap(noticesPending_);
    for (const auto& show : pending) show();
}

void frmPic::drawOverlays() {
    const std::size_t n = st_.listVecOverlay.size();
    st_.listLegClr.clear();
    st_.listVecType.clear();
    // An empty width reads as 1 and is stored so.
    for (std::size_t i = 0; i < n && i < st_.listLineWidth.size(); ++i)
        if (st_.listLineWidth[i].empty()) st_.listLineWidth[i].assign(1, '1');

    std::vector<LayerDrawn> drawn;
    if (!picture_.isNull() && st_.viewWidthCells > 0 && st_.viewHeightCells > 0) {
        // The screen's mapping: cells from the image's edges through the
        // window's cellToPixel (whose origin is the view's first column and
        // row), rounded half to even.
        const DeviceMapping m = screenLayerMapping(st_, cellToPixel_.m11(), cellToPixel_.m22(),
                                                   cellToPixel_.dx(), cellToPixel_.dy());
        LayerDrawOptions options = screenLayerOptions();
        options.cache = &layerCache_;
        ScreenLayers layers(st_, [this](const std::string& key, std::function<void()> show) {
            queueNotice(key, std::move(show));
        });
        QPainter p(&picture_);
        PainterDevice device(p);
        bool warned = false;
        drawWindowLayers(layers, device, m, options, warned, &drawn);
    }
    layerCache_.retain(st_.listVecOverlay);
    for (std::size_t i = 0; i < n; ++i) {
        completeLegendName(st_, i);
        const LayerDrawn d = i < drawn.size() ? drawn[i] : LayerDrawn{};
        st_.listLegClr.push_back(legendColourText(d.colour));
        st_.listVecType.push_back(d.kind);
    }
}

}  // namespace kuv::gui
