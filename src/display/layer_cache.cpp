/*
 * Keeps whole vector layers in memory so that an unchanged file is parsed once. get() looks at the
 * file's size and modification time first, then returns the held copy or has parseLayerFile() read
 * the file anew. The pointer it returns belongs to the cache: a later get() that rereads or fails
 * on that path, or a retain() that leaves it out, destroys the layer behind it.
 */
#include "display/layer_cache.h"

#include <algorithm>
#include <limits>

namespace kuv {

std::unique_ptr<ParsedLayer> parseLayerFile(const std::filesystem::path& path) {
    VectorFileReader reader(path);
    if (!reader.isOpen()) return nullptr;
    auto layer = std::make_unique<ParsedLayer>();
    layer->header = reader.header();
    VectorFeatureRecord rec;
    for (;;) {
        const VectorFileReader::Next next = reader.next(rec);
        if (next == VectorFileReader::Next::End) break;
        if (next == VectorFileReader::Next::Damaged) {
            layer->damaged = true;
            layer->damagedAt = reader.damagedAt();
            break;
        }
        if (rec.vertices.size() > std::numeric_limits<std::uint32_t>::max()) break;
        layer->records.push_back({rec.value, static_cast<std::uint32_t>(rec.vertices.size())});
        // All features share one flat list: records counting 3 and 2 vertices own vertices 0 to 2
        // and 3 to 4, so the two lists must grow together.
        layer->vertices.insert(layer->vertices.end(), rec.vertices.begin(), rec.vertices.end());
    }
    layer->vertices.shrink_to_fit();
    layer->records.shrink_to_fit();
    return layer;
}

const ParsedLayer* LayerCache::get(const std::filesystem::path& path) {
    std::error_code e1, e2;
    const std::uintmax_t size = std::filesystem::file_size(path, e1);
    const auto time = std::filesystem::last_write_time(path, e2);
    const std::string key = path.string();
    // A file that cannot be examined loses its old copy too, so stale data is not served.
    if (e1 || e2) {
        entries_.erase(key);
        return nullptr;
    }
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.size == size && it->second.time == time)
        return it->second.layer.get();
    // Counts attempts, including files that then fail to parse.
    ++reads_;
    Entry entry{size, time, parseLayerFile(path)};
    if (!entry.layer) {
        entries_.erase(key);
        return nullptr;
    }
    return (entries_[key] = std::move(entry)).layer.get();
}

void LayerCache::retain(const std::vector<std::string>& paths) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Compared as plain text: `paths` must spell each path as path.string() gave it to get().
        if (std::find(paths.begin(), paths.end(), it->first) == paths.end())
            it = entries_.erase(it);
        else
            ++it;
    }
}

std::size_t LayerCache::bytes() const {
    std::size_t n = 0;
    for (const auto& [key, e] : entries_)
        if (e.layer)
            n += e.layer->vertices.capacity() * sizeof(VectorVertex) +
                 e.layer->records.capacity() * sizeof(ParsedLayer::Record);
    return n;
}

}  // namespace kuv
