#include "conditioning/flat_increment.h"

#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

// Bands from the top down; the smallest matching band wins. A maximum of
// 999999 itself (which no band of "less than" or "greater than" takes) and a
// maximum that is not a number fall to the band just below 999999.
int bandOf(float headerMax) {
    if (headerMax > kRingValue) return 0;
    if (headerMax < 99.0f) return 5;
    if (headerMax < 999.0f) return 4;
    if (headerMax < 9999.0f) return 3;
    if (headerMax < 99999.0f) return 2;
    return 1;
}

constexpr float kIncrements[6] = {1.0f, 0.1f, 0.01f, 0.001f, 0.0001f, 0.00001f};
const char* const kSuggestions[6] = {"2", "0.2", "0.02", "0.002", "0.0002", "0.00002"};

}  // namespace

float flatIncrementForMax(float headerMax) {
    return kIncrements[bandOf(headerMax)];
}

std::string flatIncrementSuggestionForMax(float headerMax) {
    return kSuggestions[bandOf(headerMax)];
}

std::optional<std::string> suggestFlatIncrement(const std::string& demName) {
    if (trimmed(demName).empty()) return std::nullopt;
    const std::filesystem::path header = resolveName(demName);
    if (!fileExists(header)) {
        showDemMissing();
        return std::nullopt;
    }
    ImageHeader h;
    if (!readHeader(header, h)) return std::nullopt;
    return flatIncrementSuggestionForMax(h.max);
}

}  // namespace kuv
