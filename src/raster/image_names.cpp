/*
 * Tests and completes the endings of image names without regard to letter case, and words the
 * messages for names that cannot be written.
 */
#include "raster/image_names.h"

#include "host/host.h"
#include "raster/number_text.h"

namespace kuv {

namespace fs = std::filesystem;

bool hasExtension(const fs::path& name, const std::string& extension) {
    const std::string s = name.string();
    // A name shorter than the extension would make the unsigned subtraction below wrap round.
    if (s.size() < extension.size()) return false;
    return equalsIgnoreCase(std::string_view(s).substr(s.size() - extension.size()), extension);
}

fs::path resolveName(const std::string& name, const std::string& extension) {
    fs::path p(name);
    // Another ending is kept: "dem.txt" with ".dep" becomes "dem.txt.dep".
    if (!hasExtension(p, extension)) p = fs::path(name + extension);
    // A name with a folder, even a relative one such as "sub/dem", is left as it is.
    if (!p.has_parent_path()) p = host().workingDirectory() / p;
    return p;
}

fs::path outputHeaderPath(const fs::path& name) {
    std::string s = name.string();
    if (hasExtension(name, ".dep"))
        s.replace(s.size() - 4, 4, ".dep");
    else
        s += ".dep";
    return fs::path(s);
}

bool hasImageStem(const fs::path& header) {
    const std::string name = header.filename().string();
    // ".dep" fails with 4 > 4, "a.dep" passes with 5 > 4, and an empty name fails with 0 > 0.
    const std::size_t ending = hasExtension(fs::path(name), ".dep") ? 4 : 0;
    return name.size() > ending;
}

std::string noImageStemText(const fs::path& header) {
    return "The image " + header.string() +
           " could not be written: an image name needs at least one character before \".dep\".";
}

std::string imageNameTooLongText(const fs::path& header) {
    return "The image " + header.string() +
           " could not be written: its name is too long for its folder.";
}

}  // namespace kuv
