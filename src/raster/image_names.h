#pragma once
// Resolving the names users type into full paths.

#include <filesystem>
#include <string>

namespace kuv {

// True when `name` ends in `extension` in any letter case.
bool hasExtension(const std::filesystem::path& name, const std::string& extension);

// A name without a folder means the working directory (host()); the
// extension is appended unless the name already ends in it (any case).
// A name with a folder keeps its folder (and gets the extension likewise).
std::filesystem::path resolveName(const std::string& name, const std::string& extension = ".dep");

// The header path an image is written under: a name ending in ".dep" in any
// letter case ends in ".dep" in lower case, any other name gets ".dep"
// appended. Its data file is then always the same stem with ".kuv", so an
// output typed as "dem.DEP" is the pair dem.dep and dem.kuv (and names the
// input dem.dep) instead of a new header beside another pair's data file.
std::filesystem::path outputHeaderPath(const std::filesystem::path& name);

// True when the file name of an image's header path has something before
// its ".dep" ending (any letter case; a name without the ending is its own
// stem). ".dep" alone, or a path ending in a folder, names no image: its
// pair would be the hidden files ".dep" and ".kuv".
bool hasImageStem(const std::filesystem::path& header);
// "The image <path> could not be written: an image name needs at least one
// character before ".dep"."
std::string noImageStemText(const std::filesystem::path& header);
// "The image <path> could not be written: its name is too long for its
// folder." (the scratch names the writer makes from it would be longer than
// the folder takes).
std::string imageNameTooLongText(const std::filesystem::path& header);

}  // namespace kuv
