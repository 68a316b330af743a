/*
 * Normalises outlet list text on reading and adds the final break on writing, so a list with CR LF
 * breaks reads back unchanged.
 */
#include "hydrology/dig_file.h"

#include "raster/atomic_file.h"
#include "raster/input_file.h"

namespace kuv {

std::optional<std::string> readDigFile(const std::filesystem::path& path) {
    const std::optional<std::string> read = readInputFile(path);
    if (!read) return std::nullopt;
    const std::string& text = *read;
    std::string list;
    std::size_t p = 0;
    bool first = true;
    while (p < text.size()) {
        std::size_t e = text.find_first_of("\r\n", p);
        if (e == std::string::npos) e = text.size();
        // Joining before each later line drops one final break: "a\n" gives "a", "a\n\n" gives
        // "a\r\n".
        if (!first) list += "\r\n";
        list.append(text, p, e - p);
        first = false;
        // Without this skip, CR LF would count as two breaks and add an empty line.
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        p = e + 1;
    }
    return list;
}

bool writeDigFile(const std::filesystem::path& path, const std::string& list) {
    return writeTextFileAtomically(path, list + "\r\n");
}

}  // namespace kuv
