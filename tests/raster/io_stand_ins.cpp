// Stand-ins for the progress update and the header reader, used only until
// the image I/O lands in this branch; removed then.
#include <fstream>
#include <sstream>
#include <string>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"

namespace kuv {

float progressFraction = 0.0f;

void updateProgress(float& fraction) {
    if (fraction < 0.0f) fraction = 0.0f;
    host().progress(fraction);
}

// Reads the TAB-style headers the test fixtures write.
bool readHeader(const std::filesystem::path& headerPath, ImageHeader& header) {
    std::ifstream in(headerPath, std::ios::binary);
    if (!in) return false;
    std::string line;
    double v[8];
    for (double& value : v) {
        if (!std::getline(in, line)) return false;
        std::istringstream s(line.substr(line.find('\t') + 1));
        s >> value;
    }
    header.min = static_cast<float>(v[0]);
    header.max = static_cast<float>(v[1]);
    header.north = v[2];
    header.south = v[3];
    header.east = v[4];
    header.west = v[5];
    header.cols = static_cast<int>(v[6]);
    header.rows = static_cast<int>(v[7]);
    header.gridRes = static_cast<float>(
        ((header.north - header.south) / header.rows + (header.east - header.west) / header.cols) /
        2);
    return header.rows > 0 && header.cols > 0;
}

}  // namespace kuv
