#pragma once
// Where palette files are and how a palette is named: the folder
// "palettes" of the program folder, the name rule of the palette boxes,
// the default image palette on line 1 of the settings file and its name in
// the Display Image dialog. The System Settings lists and the image windows
// both use them, so they live with the settings.

#include <filesystem>
#include <optional>
#include <string>

namespace kuv {

// The palette name rule: a text with a folder separator is the file's full
// path and is used unchanged; otherwise it names `text` + ".plt" in the
// folder "palettes" of the program folder.
std::filesystem::path palettePathFor(const std::string& text,
                                     const std::filesystem::path& programFolder);
// The same with the program folder of the current host.
std::filesystem::path palettePathFor(const std::string& text);

// The folder "palettes" of the program folder.
std::filesystem::path palettesFolder(const std::filesystem::path& programFolder);

// Line 1 of the settings file KUV_settings in the program folder: the full
// path of the default image palette. Empty when the file cannot be read.
std::optional<std::filesystem::path> settingsImagePalette(
    const std::filesystem::path& programFolder);

// The default palette's name for the Display Image dialog: a path inside
// the palettes folder gives its bare name (no folder, no ".plt"); any other
// path is kept whole. Empty when the path is empty.
std::string defaultPaletteName(const std::filesystem::path& palettePath,
                               const std::filesystem::path& programFolder);

}  // namespace kuv
