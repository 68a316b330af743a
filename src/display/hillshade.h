#pragma once
// Hillshading: a shade 0..100 per cell from an elevation grid, stretched for
// a contrast, kept in a cache file beside the base image's data file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/image_data.h"

namespace kuv {

// Light direction constants. A uses 3.14159 for pi.
struct HillshadeConstants {
    static double A();   // tan(45 × 3.14159 / 180)
    static double B();   // 1 / 2^0.5
    static double D();   // (A² + B²)^0.5
    static double B2();  // B × B
};

// The raw shade of a cell from its rises p (east) and q (south), formed in
// single precision: s = (A p + B q) / D, raw = Round(100 (0.5 + 0.5 s /
// (B² + s²)^0.5)), 0..100, 50 where s = 0.
int rawShade(float p, float q);

// Raw shades of a whole grid (`z` row-major, row 0 north) into `shades`,
// with the smallest and largest raw shade. A neighbour outside the grid
// takes the centre value. `afterInteriorRow` (may be empty) is called after
// each interior row j with (j + 1) / (rows - 1).
void computeRawShades(const float* z, int cols, int rows, float gridRes, std::uint8_t* shades,
                      int& minRaw, int& maxRaw,
                      const std::function<void(float)>& afterInteriorRow = {});

// The contrast stretch: every shade v becomes (50 - c) + (c + 50) (v - min)
// / (max - min), single precision, rounded half to even, kept within 0..100.
// When max = min the shades are left as they are.
void stretchShades(std::uint8_t* shades, std::size_t count, int contrast, int minRaw, int maxRaw);

// The contrast text of the attributes panel (0..50) as a whole number,
// rounded half to even ("23.5" -> 24, "22.5" -> 22), kept within 0..255; a
// text that is not a number gives 30.
int contrastFromText(const std::string& text);

// The hillshade cache of a base image: its data path followed by "_HS".
std::filesystem::path hillshadeCachePath(const std::filesystem::path& baseHeaderPath);

// Which caches this run wrote, and from what: the contrast and the base's
// data file (size and modification time) they were computed with. Only
// these caches are reused and only these are deleted.
class HillshadeCacheRegistry {
  public:
    struct Record {
        int contrast = 0;
        FileStamp base;
    };

    static HillshadeCacheRegistry& instance();

    void recordWrite(const std::filesystem::path& cache, const Record& r);
    // The record of a cache this run wrote, or nullptr.
    const Record* find(const std::filesystem::path& cache) const;
    bool wroteThisRun(const std::filesystem::path& cache) const { return find(cache) != nullptr; }
    // Deletes the cache file when this run wrote it, and forgets it.
    // Returns true when a file was deleted.
    bool release(const std::filesystem::path& cache);
    void clear() { records_.clear(); }

  private:
    std::vector<std::pair<std::string, Record>> records_;
};

// What calcHillshade did.
enum class HillshadeOutcome { Reused, Computed, Refused };

// The run procedure of the image window's hillshading.
//
// Checks, with "An Error Has Occurred" messages: the base header exists and
// is a ".dep" image ("Hillshading base does not exist."), its rows and
// columns equal the window's ("Hillshading base does not have the same
// dimensions as the image."), its data file exists ("Hillshading base does
// not exist.") and holds 4 × rows × cols bytes ("File not read
// properly."). Then reuses the cache when this run wrote it with the same
// contrast from the same base data, else computes the shades (one read of
// the base, 4 + 1 bytes per cell) and writes the cache atomically.
// Shows "Hillshading Image" while it runs and clears it on every exit.
// A refusal means the caller switches hillshading off.
HillshadeOutcome calcHillshade(const std::filesystem::path& baseHeaderPath, int cols, int rows,
                               float gridRes, int contrast);

}  // namespace kuv
