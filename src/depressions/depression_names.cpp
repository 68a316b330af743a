/*
 * Builds the names and paths of the level images from the DEM's file name, a level number and a
 * suffix.
 */
#include "depressions/depression_names.h"

#include "raster/image_io.h"

namespace kuv {

std::string depressionBaseName(const std::filesystem::path& asciiDEM) {
    std::string name = asciiDEM.filename().string();
    // Cuts four characters whatever they are: "dem.dep" gives "dem", and a name shorter than four
    // gives an empty string.
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    return name;
}

std::string imageBaseName(const std::string& baseName) {
    std::string name = baseName;
    for (char& c : name)
        if (kLegacyNameCharacters.find(c) != std::string_view::npos) c = '_';
    return name;
}

std::filesystem::path depressionImagePath(const std::filesystem::path& workingDirectory,
                                          const std::string& baseName, const std::string& suffix) {
    // Only the base name has its characters replaced; the suffix is appended as given.
    return workingDirectory / (imageBaseName(baseName) + suffix);
}

std::string watershedSuffix(int level) {
    return "_WtrShd" + std::to_string(level) + ".dep";
}

std::string extentSuffix(int level) {
    return "_depressions" + std::to_string(level) + ".dep";
}

}  // namespace kuv
