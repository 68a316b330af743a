/*
 * Makes palettes as text and a terrain as numbers from fixed formulas, so the same call gives the
 * same data in each run. rampPalette blends a few colour stops into lines of three tab-separated
 * numbers, and writePalettes stores such texts as .plt files below the folder it is given. terrain
 * touches no file and returns its grid row by row. The helpers share no state and can be called in
 * any order.
 */
#pragma once
// Fixtures for the display tests: the named palettes in a palettes folder,
// and a small synthetic terrain with hills and a winding valley.

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kuv::test {

using Rgb = std::array<int, 3>;

// A palette of `count` colours interpolated through `stops`, CR LF lines.
inline std::string rampPalette(const std::vector<Rgb>& stops, int count) {
    // Colour i lies at t = i / (count - 1) * (stops - 1), measured in stops. With 5 stops and 256
    // colours, i = 255 gives t = 4; k is held at 3 and f becomes 1, so the last line is exactly
    // the last stop. stops must not be empty.
    std::string text;
    for (int i = 0; i < count; ++i) {
        double t = count > 1 ? static_cast<double>(i) / (count - 1) * (stops.size() - 1) : 0.0;
        std::size_t k = std::min(stops.size() - 2, static_cast<std::size_t>(t));
        double f = t - static_cast<double>(k);
        if (stops.size() == 1) k = 0, f = 0;
        Rgb c;
        for (int j = 0; j < 3; ++j) {
            double a = stops[k][j], b = stops[std::min(stops.size() - 1, k + 1)][j];
            c[j] = static_cast<int>(std::lround(a + (b - a) * f));
        }
        text += std::to_string(c[0]) + "\t" + std::to_string(c[1]) + "\t" + std::to_string(c[2]) +
                "\r\n";
    }
    return text;
}

// Writes the palettes the Display Image dialog names into folder/palettes.
inline void writePalettes(const std::filesystem::path& programFolder) {
    auto dir = programFolder / "palettes";
    std::filesystem::create_directories(dir);
    auto put = [&](const std::string& name, const std::string& text) {
        writeTextFile(dir / (name + ".plt"), text);
    };
    put("high_relief",
        rampPalette(
            {{20, 110, 70}, {140, 185, 90}, {225, 210, 140}, {165, 115, 70}, {245, 245, 245}},
            256));
    put("atlas_relief",
        rampPalette(
            {{70, 130, 80}, {200, 220, 140}, {235, 190, 120}, {185, 130, 90}, {240, 235, 230}},
            256));
    put("earthtones", rampPalette({{85, 65, 40}, {165, 135, 85}, {230, 210, 165}}, 256));
    put("quant",
        rampPalette({{40, 60, 200}, {40, 200, 220}, {60, 190, 60}, {240, 230, 50}, {220, 40, 30}},
                    256));
    put("light quant",
        rampPalette(
            {{150, 170, 240}, {160, 235, 240}, {170, 230, 170}, {250, 245, 160}, {240, 160, 150}},
            256));
    put("grey", rampPalette({{0, 0, 0}, {255, 255, 255}}, 256));
    put("blueyellow", rampPalette({{10, 20, 150}, {250, 240, 90}}, 256));
    put("blue_white_red", rampPalette({{30, 60, 200}, {255, 255, 255}, {200, 30, 30}}, 256));
    std::string qual;
    for (int i = 0; i < 256; ++i) {
        // The multipliers are odd, so each channel takes every value from 0 to 255 once and
        // neighbouring lines differ strongly: the first two are 40 120 200 and 137 177 95.
        int r = (i * 97 + 40) % 256, g = (i * 57 + 120) % 256, b = (i * 151 + 200) % 256;
        qual += std::to_string(r) + "\t" + std::to_string(g) + "\t" + std::to_string(b) + "\r\n";
    }
    put("qual", qual);
    put("bw", "0\t0\t0\r\n255\t255\t255\r\n");
    put("rgb", rampPalette({{0, 0, 0}, {255, 255, 255}}, 256));
    put("mono_black", "0\t0\t0\r\n0\t0\t0\r\n");
}

// Elevations of a cols × rows terrain: two hills, a ridge and a winding
// valley, in metres, cell size 30 m.
inline std::vector<float> terrain(int cols, int rows) {
    std::vector<float> z(static_cast<std::size_t>(cols) * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // The grid is stretched over 240 by 180 units whatever its size, so the hills and the
            // valley keep their places. A 20 × 15 grid samples every 12 units.
            double x = c * 240.0 / cols, y = r * 180.0 / rows;
            double h = 420.0 + 0.4 * x;
            h += 320.0 * std::exp(-((x - 70) * (x - 70) + (y - 55) * (y - 55)) / 900.0);
            h += 240.0 * std::exp(-((x - 175) * (x - 175) + (y - 125) * (y - 125)) / 1600.0);
            h += 90.0 * std::exp(-((x - y - 20) * (x - y - 20)) / 300.0);
            double valley = y - 95.0 - 22.0 * std::sin(x / 28.0);
            h -= 110.0 * std::exp(-(valley * valley) / 120.0);
            h += 6.0 * std::sin(x / 3.1) * std::cos(y / 4.3);
            z[static_cast<std::size_t>(r) * cols + c] = static_cast<float>(std::round(h * 10) / 10);
        }
    return z;
}

}  // namespace kuv::test
