#include "raster/image_names.h"

#include "host/host.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool hasExtension(const fs::path& name, const std::string& extension) {
    const std::string s = name.string();
    if (s.size() < extension.size()) return false;
    const size_t offset = s.size() - extension.size();
    for (size_t i = 0; i < extension.size(); ++i)
        if (lower(s[offset + i]) != lower(extension[i])) return false;
    return true;
}

fs::path resolveName(const std::string& name, const std::string& extension) {
    fs::path p(name);
    if (!hasExtension(p, extension)) p = fs::path(name + extension);
    if (!p.has_parent_path()) p = host().workingDirectory() / p;
    return p;
}

}  // namespace kuv
