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

}  // namespace kuv
