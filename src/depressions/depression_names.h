#pragma once
// The names of the files a depression morphometrics run writes and the
// drainage network modeller reads, from the DEM's base name.

#include <filesystem>
#include <string>

namespace kuv {

// The DEM's base name: the file name of its header path less its last four
// characters (the ".dep").
std::string depressionBaseName(const std::filesystem::path& asciiDEM);

// The base name as the images carry it: each of + - * ( ) replaced by "_",
// as the image writer would rename them.
std::string imageBaseName(const std::string& baseName);

// workingDirectory / (imageBaseName(baseName) + suffix), for example
// ("dem-1m", "_WtrShd1.dep") -> dem_1m_WtrShd1.dep. The run writes its
// images and the modeller reads them under these names.
std::filesystem::path depressionImagePath(const std::filesystem::path& workingDirectory,
                                          const std::string& baseName, const std::string& suffix);

// The suffixes of the level images: "_WtrShd<k>.dep", "_depressions<k>.dep".
std::string watershedSuffix(int level);
std::string extentSuffix(int level);
// "_all_deps.dep".
inline constexpr const char* kAllDepsSuffix = "_all_deps.dep";

}  // namespace kuv
