/*
 * Text rules behind the file dialogs: they turn a type filter into patterns, and the state of a
 * dialog into the text of its name box and the path it answers. The functions keep no state and
 * work on their arguments alone. The pattern picks the home folder, showsHomeFolder compares the
 * shown folder with it, and that result steers both what a click writes and what OK returns. The
 * result rules then branch on the caption, so opening and saving read the same state differently.
 */
#include "dialogs/file_dialog_rules.h"

#include "raster/image_header.h"
#include "raster/image_names.h"

namespace kuv {

namespace {

bool contains(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

bool isOpenCaption(std::string_view caption) {
    return caption == kCaptionOpenFile || caption == kCaptionHillshadeBase ||
           caption == kCaptionOpenScript;
}

}  // namespace

std::vector<FileType> parseFilter(std::string_view filter) {
    std::vector<FileType> types;
    std::size_t start = 0;
    // The test admits start == size, which happens after a closing bar: for "a|" the second pass
    // starts at 2, finds an empty entry, skips it and stops.
    while (start <= filter.size()) {
        std::size_t bar = filter.find('|', start);
        std::size_t end = bar == std::string_view::npos ? filter.size() : bar;
        std::string_view entry = filter.substr(start, end - start);
        if (!entry.empty()) types.push_back({std::string(entry), patternOf(entry)});
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return types;
}

std::string patternOf(std::string_view entry) {
    std::size_t open = entry.find('(');
    if (open == std::string_view::npos) return "*.*";
    std::size_t close = entry.find(')', open + 1);
    if (close == std::string_view::npos) return "*.*";
    // In "Text File (*.txt)" the brackets stand at 10 and 16, so 16 - 10 - 1 = 5 characters,
    // "*.txt", are taken.
    return std::string(entry.substr(open + 1, close - open - 1));
}

std::string extensionOf(std::string_view pattern) {
    // The empty test comes first because substr(1) throws on an empty text.
    if (pattern.empty() || pattern == "*.*") return {};
    return std::string(pattern.substr(1));
}

std::string listingPattern(std::string_view pattern) {
    if (pattern == "*.*" || pattern.empty()) return "*";
    return std::string(pattern);
}

std::string joinFolder(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // The root already ends in the separator, so "/" and "a.dep" give "/a.dep"; an empty folder
    // gives the same.
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string folderText(std::string_view path) {
    std::string out(path);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string palettesFolder(std::string_view programFolder) {
    return joinFolder(folderText(programFolder), "palettes");
}

std::string homeFolder(std::string_view pattern, std::string_view workingDirectory,
                       std::string_view programFolder) {
    if (pattern == "*.plt") return palettesFolder(programFolder);
    return folderText(workingDirectory);
}

bool showsHomeFolder(std::string_view listFolder, std::string_view home) {
    // Neither side is trimmed here, so both must come without a trailing separator: "/d/" against
    // "/d" would not match.
    return std::string(listFolder) + "/" == std::string(home) + "/";
}

std::string withoutLastFour(std::string_view name) {
    // For shorter names the unsigned subtraction would wrap and substr would return the whole
    // name.
    if (name.size() <= 4) return {};
    return std::string(name.substr(0, name.size() - 4));
}

std::string nameBoxAfterClick(std::string_view fileName, std::string_view folder,
                              std::string_view pattern, bool showsHome) {
    if (!showsHome) return joinFolder(folder, fileName);
    if (pattern != "*.*") return withoutLastFour(fileName);
    return std::string(fileName);
}

std::optional<std::string> fileDialogResult(const FileDialogState& s) {
    const bool hasSeparator = contains(s.typed, '/');
    const bool hasStop = contains(s.typed, '.');
    const std::string ext = extensionOf(s.pattern);

    if (isOpenCaption(s.caption)) {
        if (s.showsHome) {
            // These two patterns answer a bare name: a selected "dem1.dep" gives "dem1", and
            // without a selection the typed text is taken as it stands.
            if (s.pattern == "*.dep" || s.pattern == "*.rcs")
                return s.selected.empty() ? s.typed : withoutLastFour(s.selected);
            return s.selected;
        }
        // Joining an empty selection would give the folder with a trailing "/", which would look
        // like a choice.
        if (s.selected.empty()) return std::string();
        return joinFolder(s.folder, s.selected);
    }
    if (s.caption == kCaptionOpenForEditor) {
        if (s.selected.empty()) return std::string();
        return joinFolder(s.folder, s.selected);
    }
    if (s.caption == kCaptionSaveTextAs) {
        if (hasSeparator) return hasStop ? s.typed : s.typed + ext;
        // With folder "/d" and pattern "*.txt", "notes" becomes "/d/notes.txt", while "notes.md"
        // becomes "/d/notes.md".
        return hasStop ? joinFolder(s.folder, s.typed) : joinFolder(s.folder, s.typed) + ext;
    }
    if (s.caption == kCaptionSaveFile) {
        // A name that already names its folder (as a click outside the home
        // folder leaves it) is not put into the shown folder a second time.
        std::string base = hasSeparator ? s.typed : joinFolder(s.folder, s.typed);
        return hasStop ? base : base + ext;
    }
    return std::nullopt;
}

std::string paletteNameBoxAfterClick(std::string_view fileName, std::string_view folder,
                                     bool showsHome) {
    if (showsHome) return withoutLastFour(fileName);
    return joinFolder(folder, fileName);
}

std::string paletteDialogResult(const FileDialogState& s, std::string_view programFolder) {
    if (s.caption != kCaptionOpenPalette) {
        std::string name = contains(s.typed, '/') ? s.typed : joinFolder(s.folder, s.typed);
        if (!contains(s.typed, '.')) name += extensionOf(s.pattern);
        return name;
    }
    std::string name;
    if (s.showsHome)
        name = s.selected.empty() ? s.typed : withoutLastFour(s.selected);
    else if (!s.selected.empty())
        name = joinFolder(s.folder, s.selected);
    if (name.empty()) return name;
    // Only a bare name is completed: "ramp" becomes "ramp.plt" in the palettes folder. A name
    // containing "/" is returned unchanged.
    if (!contains(name, '/')) name = joinFolder(palettesFolder(programFolder), name) + ".plt";
    return name;
}

std::vector<std::string> filesToDelete(std::string_view folder, std::string_view fileName,
                                       bool withDataFile) {
    std::vector<std::string> out;
    if (fileName.empty()) return out;
    std::string path = joinFolder(folder, fileName);
    // The chosen file must stay first, because deleteSelectedFile treats index 0 differently from
    // the data file.
    out.push_back(path);
    if (withDataFile && hasExtension(fileName, ".dep")) out.push_back(dataPathOf(path).string());
    return out;
}

}  // namespace kuv
