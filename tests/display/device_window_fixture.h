#pragma once
// A stand-in image window for the device drawing: its state, its scale-bar
// box and a picture whose pixels tell their cell, plus helpers that write
// vector layers and palettes.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/device_drawing.h"
#include "display/palette.h"
#include "vector/vector_file.h"

namespace kuv::test {

// Pixel (c, r) of the stand-in picture: blue c, green r, red 7 (mod 256).
inline void pictureRow(int r, int cols, std::uint8_t* out) {
    for (int c = 0; c < cols; ++c) {
        out[3 * c] = static_cast<std::uint8_t>(c & 0xFF);
        out[3 * c + 1] = static_cast<std::uint8_t>(r & 0xFF);
        out[3 * c + 2] = 7;
    }
}

struct FakeDeviceWindow : DeviceWindow {
    ImageWindowState st;
    WindowBox box{2, 1, 6, 2};
    double shownCols = 0;
    bool pictureFails = false;
    int settingsOpened = 0;
    int palettesLoaded = 0;

    FakeDeviceWindow(int cols, int rows, double cell = 10.0) {
        st.cols = cols;
        st.rows = rows;
        st.west = 0;
        st.east = cols * cell;
        st.south = 0;
        st.north = rows * cell;
        st.gridRes = static_cast<float>(cell);
        shownCols = cols;
    }
    WindowGeometry geometry() const {
        WindowGeometry g;
        g.rows = st.rows;
        g.cols = st.cols;
        g.east = st.east;
        g.west = st.west;
        g.north = st.north;
        g.south = st.south;
        g.cellSize = st.gridRes;
        return g;
    }

    const ImageWindowState& state() const override { return st; }
    WindowBox scaleBarBox() const override { return box; }
    double scaleWidth() const override { return shownCols; }
    bool beginPicture() override { return !pictureFails; }
    bool pictureRows(int r0, int r1, std::uint8_t* bytes, std::size_t stride) override {
        for (int r = r0; r <= r1; ++r)
            pictureRow(r, st.cols, bytes + static_cast<std::size_t>(r1 - r) * stride);
        return true;
    }
    int createPalette(PaletteColours& m, const std::string& path) override {
        ++palettesLoaded;
        return kuv::createPalette(m, path).result;
    }
    void setLayerPalette(std::size_t j, const std::string& path) override {
        st.listPalette[j] = path;
    }
    void openSettingsDialog() override { ++settingsOpened; }

    // Appends a layer with its lists.
    void addLayer(const std::filesystem::path& vtr, const std::filesystem::path& palette,
                  bool fill = false, const std::string& width = "1", const std::string& size = "1",
                  bool visible = true) {
        st.listVecOverlay.push_back(vtr.string());
        st.listPalette.push_back(palette.string());
        st.listLineWidth.push_back(width);
        st.listPointSize.push_back(size);
        st.listFill.push_back(fill ? "true" : "false");
        st.listVisible.push_back(visible ? "true" : "false");
    }
};

// A palette of `count` colours: colour k is (k, 255 - k, 100).
inline void writeIndexPalette(const std::filesystem::path& path, int count) {
    std::string text;
    for (int k = 0; k < count; ++k)
        text += std::to_string(k) + "\t" + std::to_string(255 - k) + "\t100\r\n";
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A vector file with the edges north, south, east, west; the features'
// vertices are stored as given, measured from (west, south).
struct Feature {
    float value = 0;
    std::vector<std::pair<double, double>> xy;
};
inline void writeLayer(const std::filesystem::path& path, const std::vector<Feature>& features,
                       float lo, float hi, double north, double east, double south = 0,
                       double west = 0) {
    VectorFileHeader h{lo, hi, north, south, east, west};
    VectorFileWriter w(path, h, VectorFileWriter::Range::Fixed);
    for (const Feature& f : features) {
        std::vector<VectorVertex> v;
        for (auto [x, y] : f.xy) v.push_back({static_cast<float>(x), static_cast<float>(y)});
        w.write(f.value, v.data(), v.size());
    }
    w.finish();
}

// Raw bytes of a vector file (damaged fixtures).
inline std::vector<unsigned char> rawLayer(float lo, float hi, double north, double east) {
    unsigned char head[kVectorHeaderBytes];
    encodeVectorHeader(VectorFileHeader{lo, hi, north, 0, east, 0}, head);
    return {head, head + kVectorHeaderBytes};
}
inline void appendFloats(std::vector<unsigned char>& bytes, std::initializer_list<float> values) {
    for (float v : values) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
}
inline void writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

}  // namespace kuv::test
