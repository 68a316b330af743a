#pragma once
// What the georeferencing benchmarks share: a quiet host over a temporary
// working directory, and an image pair written straight from a grid.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "host/host.h"
#include "raster/grid.h"
#include "support/bench_support.h"

namespace kuv::bench {

// Messages are answered silently: the benchmarks measure the work.
class QuietHost : public HeadlessHost {
  public:
    MessageAnswer message(const MessageRequest& r) override { return r.defaultAnswer; }
    using Host::message;
};

// A temporary working directory with a quiet host for the object's lifetime.
struct WorkFolder {
    std::filesystem::path path;
    QuietHost host;
    ScopedHost scope{host};
    explicit WorkFolder(const std::string& name) {
        path = std::filesystem::temp_directory_path() /
               ("kuv_bench_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        host.setWorkingDirectory(path);
    }
    ~WorkFolder() { std::filesystem::remove_all(path); }
};

// Writes the grid's interior as an image pair with the given edges.
inline void writeImagePair(const std::filesystem::path& header, const BorderedGrid& g, double n,
                           double s, double e, double w) {
    writeFloatHeader(header, g.cols(), g.rows(), n, s, e, w);
    std::filesystem::path data = header;
    data.replace_extension(".kuv");
    std::FILE* f = std::fopen(data.c_str(), "wb");
    for (int r = 1; r <= g.rows(); ++r) std::fwrite(g.rowPtr(r) + 1, sizeof(float), g.cols(), f);
    std::fclose(f);
}

}  // namespace kuv::bench
