#pragma once
// The decisions of the program's own file dialogs that do not need widgets:
// splitting a type filter into entries, the home-folder test, what a click
// in the file list puts into the name box, and how the caption turns the
// name box and the selection into the chosen name.
//
// Folders are texts as the folder list shows them: a full path without a
// trailing "/" (the root folder is "/"). A name "contains a folder" when it
// contains the platform separator "/".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// One entry of a type filter: "KUV Image File (*.dep)" with its pattern "*.dep".
struct FileType {
    std::string description;
    std::string pattern;
};

// Splits a filter such as "|KUV Image File (*.dep)|Text File (*.txt)|" at its
// bars. Empty entries are skipped and a last entry without its closing bar
// still counts, so no filter can stall the split.
std::vector<FileType> parseFilter(std::string_view filter);

// The pattern of an entry: the text between its first "(" and the first ")"
// after it; "*.*" when the entry has no such pair.
std::string patternOf(std::string_view entry);

// The extension a save rule adds: the pattern without its first character
// ("*.txt" gives ".txt"). "*.*" adds nothing, since ".*" is no extension.
std::string extensionOf(std::string_view pattern);

// The pattern as the file list applies it on this platform: "*.*" means
// every file (a bare "*"), other patterns are used as they are.
std::string listingPattern(std::string_view pattern);

// Folder joined to a file name with one separator.
std::string joinFolder(std::string_view folder, std::string_view name);

// A folder text without trailing separators ("/" stays "/").
std::string folderText(std::string_view path);

// The palettes folder of the program folder.
std::string palettesFolder(std::string_view programFolder);

// The home folder: the palettes folder while the pattern is "*.plt", the
// working directory otherwise.
std::string homeFolder(std::string_view pattern, std::string_view workingDirectory,
                       std::string_view programFolder);

// The list shows the home folder when folder + "/" equals home + "/",
// compared as exact, case-sensitive text.
bool showsHomeFolder(std::string_view listFolder, std::string_view home);

// Drops the last four characters ("dem1.dep" gives "dem1").
std::string withoutLastFour(std::string_view name);

// What the state of the open-file dialog is when OK is pressed.
struct FileDialogState {
    std::string caption;
    std::string typed;       // the name box
    std::string selected;    // the selected entry of the file list; "" for none
    std::string folder;      // the folder shown by the folder and file lists
    std::string pattern;     // the current pattern, e.g. "*.dep"
    bool showsHome = false;  // showsHomeFolder(folder, home)
};

// Captions the open-file dialog knows.
inline constexpr std::string_view kCaptionOpenFile = "Open File";
inline constexpr std::string_view kCaptionHillshadeBase = "Select A DEM For Hillshading Base";
inline constexpr std::string_view kCaptionOpenScript = "Open Raster Calculator Script";
inline constexpr std::string_view kCaptionOpenForEditor = "Open File For Text Editor";
inline constexpr std::string_view kCaptionSaveTextAs = "Save Text File As";
inline constexpr std::string_view kCaptionSaveFile = "Save File";

// The name box after a click on `fileName` in the open-file dialog: the
// folder and the name outside the home folder; in it, the name without its
// last four characters unless the pattern is "*.*".
std::string nameBoxAfterClick(std::string_view fileName, std::string_view folder,
                              std::string_view pattern, bool showsHome);

// The chosen name for OK in the open-file dialog. "" means nothing was
// chosen; no value means the caption has no rule (the result is left as it
// was). The three open captions count only the selected entry; outside the
// home folder nothing is chosen without a selection (a bare folder is no
// file name).
std::optional<std::string> fileDialogResult(const FileDialogState& state);

// The palette file dialog.
inline constexpr std::string_view kCaptionOpenPalette = "Open Palette File";
inline constexpr std::string_view kCaptionSavePaletteAs = "Save Palette File As";

// The name box after a click in the palette dialog: the name without its
// last four characters in the home folder, the folder and the name outside it.
std::string paletteNameBoxAfterClick(std::string_view fileName, std::string_view folder,
                                     bool showsHome);

// The full path of the palette file chosen by OK in the palette dialog; ""
// when nothing was chosen. A bare open name becomes the palettes folder,
// the name and ".plt"; a save name is put into the shown folder unless it
// names its own folder, and gets the extension when it has no full stop.
std::string paletteDialogResult(const FileDialogState& state, std::string_view programFolder);

// The files the Delete key removes for the entry `fileName` of `folder`: the
// file itself and, for an image header (".dep" in any letter case), its data
// file (dataPathOf).
std::vector<std::string> filesToDelete(std::string_view folder, std::string_view fileName,
                                       bool withDataFile);

}  // namespace kuv
