// The sample DEM through Derive Contours and Convert to Vector Polygon, the
// results read back and drawn over the DEM's picture (contours.png,
// polygons.png in the test pictures folder) for a look.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <filesystem>

#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/tool_input.h"
#include "support/gui_support.h"
#include "vector/run_contours.h"
#include "vector/run_polygons.h"
#include "vector/vector_fixture.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// The header and DEM read here are shared by both pictures and supply the size and edges of the
// band image the test builds.
class SampleVectors : public VectorFiles {
  protected:
    // The samples are copied into the test's folder so that the tools find them by bare name and
    // write their output beside them. A constructor cannot use the ASSERT macros, which return
    // from the function, so the read is checked with EXPECT_TRUE.
    SampleVectors() {
        for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
            fs::copy_file(fs::path(KUV_SAMPLES_DIR) / f, dir / f);
        EXPECT_TRUE(readInputImage(dir / "sample_dem.dep", header, dem, 999999.0f, 1.0));
    }

    // The DEM in grey, `scale` pixels a cell.
    QImage picture() const {
        QImage img(header.cols * kScale, header.rows * kScale, QImage::Format_RGB32);
        const float lo = 300, hi = 630;
        for (int r = 1; r <= header.rows; ++r)
            for (int c = 1; c <= header.cols; ++c) {
                // Elevations from 300 to 630 map to greys from 40 to 240, so 465 gives 165 / 330 *
                // 200 + 40 = 140. Values outside that span are clamped to what a colour channel
                // can hold.
                const int g =
                    std::clamp(static_cast<int>((dem(c, r) - lo) / (hi - lo) * 200) + 40, 0, 255);
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx)
                        img.setPixel((c - 1) * kScale + dx, (r - 1) * kScale + dy, qRgb(g, g, g));
            }
        return img;
    }

    // Draws every record of `file`; counts records and closed ones.
    void draw(const std::string& file, QImage& img, QColor colour, int& records, int& closed) {
        VectorFileReader reader(dir / file);
        ASSERT_TRUE(reader.isOpen());
        // Vertices are stored relative to the smaller edges, so dividing by the extent gives a
        // fraction of the picture.
        const double width = reader.header().maxX() - reader.header().minX();
        const double height = reader.header().maxY() - reader.header().minY();
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 1.2));
        VectorFeatureRecord rec;
        records = closed = 0;
        VectorFileReader::Next next;
        while ((next = reader.next(rec)) == VectorFileReader::Next::Record) {
            ++records;
            if (rec.vertices.front() == rec.vertices.back()) ++closed;
            QPainterPath path;
            for (std::size_t k = 0; k < rec.vertices.size(); ++k) {
                // Image rows grow downwards while y grows to the north, hence the 1 - y / height:
                // a vertex on the north edge lands on row 0.
                const QPointF pt(rec.vertices[k].x / width * img.width(),
                                 (1.0 - rec.vertices[k].y / height) * img.height());
                if (k == 0)
                    path.moveTo(pt);
                else
                    path.lineTo(pt);
            }
            p.drawPath(path);
        }
        // The loop also stops on a record that cannot be read; only End shows that the whole file
        // was used.
        EXPECT_EQ(next, VectorFileReader::Next::End);
    }

    static constexpr int kScale = 3;
    ImageHeader header;
    BorderedGrid dem;
};

TEST_F(SampleVectors, ContoursAndPolygonsOfTheSampleDem) {
    ContourOptions c{"sample_dem", "contours", "20", "300", "640", true};
    ASSERT_TRUE(runContours(c));
    QImage img = picture();
    int records = 0, closed = 0;
    draw("contours.vtr", img, QColor(200, 60, 20), records, closed);
    EXPECT_GT(records, 10);
    EXPECT_TRUE(img.save(QString::fromStdString((pictureFolder() / "contours.png").string())));

    // The DEM banded at 50 as a region image; 0 is the background.
    std::string bytes;
    for (int r = 1; r <= header.rows; ++r)
        for (int col = 1; col <= header.cols; ++col) {
            // Rounds down to a multiple of 50, so 437 becomes 400. Equal neighbours then form the
            // regions to trace.
            const float band = std::floor(dem(col, r) / 50.0f) * 50.0f;
            bytes.append(reinterpret_cast<const char*>(&band), 4);
        }
    // The band image takes over the DEM's edges, so its polygons line up with the picture of the
    // DEM.
    writeHeaderFile(dir / "bands.dep", header.cols, header.rows, header.north, header.south,
                    header.east, header.west);
    writeTextFile(dir / "bands.kuv", bytes);
    PolygonOptions o{"bands", "polygons", "0", true};
    ASSERT_TRUE(runPolygons(o));
    QImage pimg = picture();
    draw("polygons.vtr", pimg, QColor(20, 90, 220), records, closed);
    EXPECT_GT(records, 5);
    // The test for closing is exact, so smoothing must give the first and last vertex the same
    // value.
    EXPECT_EQ(closed, records) << "every ring closes";
    EXPECT_TRUE(pimg.save(QString::fromStdString((pictureFolder() / "polygons.png").string())));
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace kuv::test
