/*
 * Maps palette names to .plt files in the palettes folder and back, and reads the default image
 * palette from the settings file.
 */
#include "settings/palette_paths.h"

#include "host/host.h"
#include "raster/line_reader.h"

namespace kuv {

namespace fs = std::filesystem;

fs::path palettesFolder(const fs::path& programFolder) {
    return programFolder / "palettes";
}

fs::path palettePathFor(const std::string& text, const fs::path& programFolder) {
    // The suffix is added whatever the name ends in: "a" becomes "a.plt", and "a.plt" becomes
    // "a.plt.plt".
    if (text.find('/') != std::string::npos) return fs::path(text);
    return palettesFolder(programFolder) / (text + ".plt");
}

fs::path palettePathFor(const std::string& text) {
    return palettePathFor(text, host().programFolder());
}

std::optional<std::filesystem::path> settingsImagePalette(
    const std::filesystem::path& programFolder) {
    LineReader in(programFolder / "KUV_settings");
    if (!in.isOpen()) return std::nullopt;
    std::string line;
    in.next(line);
    return std::filesystem::path(line);
}

std::string defaultPaletteName(const std::filesystem::path& palettePath,
                               const std::filesystem::path& programFolder) {
    if (palettePath.empty()) return {};
    // Both sides are normalised as text, without looking at the disk, so
    // palettes/../palettes/a.plt gives "a", while a file in a subfolder keeps its path.
    std::filesystem::path folder = palettesFolder(programFolder).lexically_normal();
    std::filesystem::path p = palettePath.lexically_normal();
    if (p.parent_path() == folder && p.extension() == ".plt") return p.stem().string();
    return palettePath.string();
}

}  // namespace kuv
