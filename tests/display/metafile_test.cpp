// The metafile writer and the metafile export, read back record by record.

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "device_window_fixture.h"
#include "display/colour_mapping.h"
#include "display/metafile_export.h"
#include "display/metafile_writer.h"
#include "host/recording_host.h"
#include "support/test_support.h"
#include "wmf_reader.h"

namespace kuv {
namespace {

using test::Feature;
using test::readWmf;
using test::Wmf;

// Strips of a few rows, so the bitmap record is streamed from several.
struct SmallStripWriter : MetafileWriter {
    using MetafileWriter::MetafileWriter;
    // A row of 13 pixels takes 40 bytes with padding, so 100 bytes cover no more than two whole
    // rows of the 11-row picture drawn with this writer.
    std::size_t stripBytes() const override { return 100; }
};

// The member order matters: the scope is destroyed before the recording host it refers to, and the
// folder goes last.
struct MetafileTest : ::testing::Test {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope{rec};

    void SetUp() override { rec.setProgramFolder(dir.path()); }

    // A window of 12 × 8 cells with a layer of each kind, a grid and a bar.
    test::FakeDeviceWindow decorated() {
        test::FakeDeviceWindow win(12, 8);
        const auto pal = dir / "index.plt";
        test::writeIndexPalette(pal, 11);
        const auto pts = dir / "pts.vtr", lines = dir / "lines.vtr", polys = dir / "polys.vtr";
        // The extent of 80 by 120 units over 8 rows and 12 columns makes a cell 10 units wide. The
        // point at (35, 35) therefore lies at the centre of a cell, well inside the picture.
        test::writeLayer(pts, {Feature{2, {{35, 35}}}, Feature{8, {{75, 45}}}}, 0, 10, 80, 120);
        test::writeLayer(lines, {Feature{5, {{5, 5}, {60, 40}, {115, 75}}}}, 0, 10, 80, 120);
        test::writeLayer(polys, {Feature{9, {{10, 70}, {40, 70}, {40, 50}}}}, 0, 10, 80, 120);
        win.addLayer(pts, pal, false, "1", "0.5");
        win.addLayer(lines, pal, false, "2");
        win.addLayer(polys, pal, true, "1");
        win.st.chkHSTag = "1";
        win.st.chkScalebarTag = "30";
        win.st.listFillTag = "0";
        win.st.listPointSizeTag = "0";
        win.st.listVisibleTag = "65280";
        win.st.chkScalebar = 1;
        win.st.lblUnitsTag = "40";
        win.st.lblZeroTag = "2";
        win.box = {0.5, 5.5, 6, 2};
        return win;
    }

    // Counts the direct entries of the folder, subfolders included but not their contents. A
    // temporary file left behind by an export therefore changes the number.
    std::size_t filesIn() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()));
    }
};

TEST_F(MetafileTest, TheExportReadsBackRecordByRecord) {
    test::FakeDeviceWindow win = decorated();
    const auto out = metafilePath(dir.path(), "dem.dep");
    EXPECT_EQ(out, dir / "dem.wmf");
    ASSERT_TRUE(exportMetafile(win, win.geometry(), out));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, "Metafile Created");
    EXPECT_EQ(rec.messages[0].text, "The file " + out.string() + " was sucessfully created.");
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::None);

    const Wmf w = readWmf(out);
    ASSERT_TRUE(w.wellFormed);
    EXPECT_EQ(w.type, 1);
    EXPECT_EQ(w.headerWords, 9);
    EXPECT_EQ(w.version, 0x0300);
    // The header gives its size in 16-bit words, hence the factor of two.
    EXPECT_EQ(2u * w.sizeWords, w.fileBytes);
    EXPECT_EQ(w.members, 0);
    std::uint32_t largest = 0;
    for (const auto& r : w.records) largest = std::max(largest, r.sizeWords);
    // The header has to announce the longest record, in words, because a player may size its
    // buffer from this field.
    EXPECT_EQ(w.maxRecord, largest);

    ASSERT_GE(w.records.size(), 3u);
    // The extent comes first and the picture second. Layers, grid and bar follow, so they are
    // painted over the picture and not hidden by it.
    EXPECT_EQ(w.records[0].function, wmf::kSetWindowExt);
    EXPECT_EQ(w.records[0].s16(0), 8);  // y extent first
    EXPECT_EQ(w.records[0].s16(1), 12);
    const auto& dib = w.records[1];
    ASSERT_EQ(dib.function, wmf::kStretchDib);
    EXPECT_EQ(dib.u32(0), wmf::kSrcCopy);
    const std::vector<int> fields{dib.u16(2), dib.s16(3), dib.s16(4), dib.s16(5), dib.s16(6),
                                  dib.s16(7), dib.s16(8), dib.s16(9), dib.s16(10)};
    // usage, source height, width, y, x, destination height, width, y, x
    EXPECT_EQ(fields, (std::vector<int>{0, 8, 12, 0, 0, 8, 12, 0, 0}));
    // The raster operation takes two words and the nine fields above one word each, 22 bytes in
    // all. The 40-byte info header follows, so the pixels start at byte 62.
    const std::size_t info = 22;
    auto u32 = [&](std::size_t at) {
        return dib.params[at] | (dib.params[at + 1] << 8) | (dib.params[at + 2] << 16) |
               (static_cast<std::uint32_t>(dib.params[at + 3]) << 24);
    };
    EXPECT_EQ(u32(info), 40u);
    EXPECT_EQ(u32(info + 4), 12u);
    EXPECT_EQ(u32(info + 8), 8u);
    EXPECT_EQ(dib.params[info + 12] | (dib.params[info + 13] << 8), 1);
    EXPECT_EQ(dib.params[info + 14] | (dib.params[info + 15] << 8), 24);
    for (std::size_t at = info + 16; at < info + 40; ++at) EXPECT_EQ(dib.params[at], 0) << at;
    const std::size_t stride = static_cast<std::size_t>(dibRowBytes(12));
    std::vector<std::uint8_t> expect(stride * 8, 0);
    // The positive height in the info header means rows are stored bottom-up: picture row 0 goes
    // to the last stride and row 7 to the first.
    for (int r = 0; r < 8; ++r)
        test::pictureRow(r, 12, expect.data() + static_cast<std::size_t>(7 - r) * stride);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), dib.params.begin() + info + 40));
    // The comparison above covers just the expected length, so this check is what rules out
    // surplus bytes after the pixels.
    EXPECT_EQ(dib.params.size(), info + 40 + expect.size());
    EXPECT_EQ(w.records.back().function, wmf::kEof);

    // Objects: lowest free slot first, every selection names a live one,
    // every object deleted, the table no larger than the header says.
    std::vector<bool> live;
    std::size_t most = 0;
    int creates = 0, selects = 0;
    std::map<std::uint16_t, int> kinds;
    for (const auto& r : w.records) {
        if (r.function == wmf::kCreatePenIndirect || r.function == wmf::kCreateBrushIndirect) {
            ++creates;
            // A create record carries no index; the player puts the object in the lowest free
            // slot. The test repeats that rule: with slots 0 and 1 taken, deleting 0 makes the
            // next create land in 0 again. A writer numbering differently would select the wrong
            // object.
            std::size_t slot = 0;
            while (slot < live.size() && live[slot]) ++slot;
            if (slot == live.size()) live.push_back(false);
            live[slot] = true;
            // The table keeps its length when a slot is freed, so its size is the highest number
            // of slots needed so far.
            most = std::max(most, live.size());
        } else if (r.function == wmf::kSelectObject) {
            ++selects;
            // Stops the test before a bad index is used on the table in the next line.
            ASSERT_LT(r.u16(0), live.size());
            EXPECT_TRUE(live[r.u16(0)]);
        } else if (r.function == wmf::kDeleteObject) {
            ASSERT_LT(r.u16(0), live.size());
            EXPECT_TRUE(live[r.u16(0)]);
            live[r.u16(0)] = false;
        }
        ++kinds[r.function];
    }
    EXPECT_TRUE(std::none_of(live.begin(), live.end(), [](bool b) { return b; }));
    EXPECT_EQ(w.objects, most);
    // No more than two objects exist at once, although the export creates more over its length;
    // slots have to be freed and used again.
    EXPECT_EQ(most, 2u);
    // Restoring the device's own pen or brush writes nothing.
    EXPECT_EQ(selects, creates);
    EXPECT_EQ(kinds[wmf::kEllipse], 2);
    EXPECT_EQ(kinds[wmf::kPolygon], 1);
    EXPECT_EQ(kinds[wmf::kRectangle], 1);  // the scale-bar box
    // Grid: x = 30, 60, 90 and y = 30, 60, one move and one line each;
    // the line layer: 3 vertices; the bar and its 3 ticks.
    EXPECT_EQ(kinds[wmf::kLineTo], 5 + 2 + 4);
    const auto pen = std::find_if(w.records.begin(), w.records.end(), [](const auto& r) {
        return r.function == wmf::kCreatePenIndirect;
    });
    // The search returns the first pen in the file, which belongs to the point layer because that
    // layer was added, and so drawn, first.
    EXPECT_EQ(pen->u16(0), 0);  // solid
    EXPECT_EQ(pen->s16(1), 1);  // the point layer's width, in cells
    EXPECT_EQ(filesIn(), 5u);   // the palette, three layers and the metafile: no temporary
}

TEST_F(MetafileTest, TheBitmapRecordIsStreamedFromStrips) {
    test::FakeDeviceWindow win(13, 11);
    {
        // The inner block destroys the writer before the file is read back.
        SmallStripWriter writer(dir / "strips.wmf");
        writer.setWindowExt(13, 11);
        ASSERT_TRUE(drawWindowOnDevice(win, writer, win.geometry(), 1, 0, 0, 2, true));
        ASSERT_TRUE(writer.finish());
    }
    const Wmf w = readWmf(dir / "strips.wmf");
    ASSERT_TRUE(w.wellFormed);
    // The window has no layers, so the extent, the bitmap and the end record are all that is
    // written.
    ASSERT_EQ(w.records.size(), 3u);
    const std::size_t stride = static_cast<std::size_t>(dibRowBytes(13));
    std::vector<std::uint8_t> expect(stride * 11, 0);
    for (int r = 0; r < 11; ++r)
        test::pictureRow(r, 13, expect.data() + static_cast<std::size_t>(10 - r) * stride);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), w.records[1].params.begin() + 62));
}

TEST_F(MetafileTest, LinesBeyondSixteenBitsAreClippedKeepingTheirDirection) {
    struct Case {
        DevicePoint from, to;
        std::vector<std::vector<int>> records;  // function, then its words
    };
    // Expected words have y before x. In the fourth case y reaches -32768 about a quarter of the
    // way along, at 32788 / 131072, where x is 10 - 16401.5, stored as -16392. Holding each
    // coordinate to the range separately would give x = -32768 and tilt the line. The line from
    // 40000 to 50000 lies wholly outside and leaves no record.
    const std::vector<Case> cases{
        {{0, 0}, {100000, 0}, {{wmf::kMoveTo, 0, 0}, {wmf::kLineTo, 0, 32767}}},
        {{-100000, 10}, {10, 10}, {{wmf::kMoveTo, 10, -32768}, {wmf::kLineTo, 10, 10}}},
        {{0, 0}, {65534, 65534}, {{wmf::kMoveTo, 0, 0}, {wmf::kLineTo, 32767, 32767}}},
        {{10, 20}, {-65556, -131052}, {{wmf::kMoveTo, 20, 10}, {wmf::kLineTo, -32768, -16392}}},
        {{40000, 0}, {50000, 0}, {}},
        {{5, 6}, {7, 8}, {{wmf::kMoveTo, 6, 5}, {wmf::kLineTo, 8, 7}}},
    };
    for (const Case& k : cases) {
        {
            MetafileWriter writer(dir / "clip.wmf");
            // A start outside the range must not produce a record by itself, since the clipped
            // start depends on where the line goes. The case from 40000 to 50000 expects no move
            // record at all.
            writer.moveTo(k.from);
            writer.lineTo(k.to);
            ASSERT_TRUE(writer.finish());
        }
        const Wmf w = readWmf(dir / "clip.wmf");
        ASSERT_TRUE(w.wellFormed);
        std::vector<std::vector<int>> got;
        for (const auto& r : w.records) {
            // The end record is in each file and is left out, so that a line clipped away entirely
            // compares equal to an empty list.
            if (r.function == wmf::kEof) continue;
            std::vector<int> one{r.function};
            for (std::size_t i = 0; i < r.params.size() / 2; ++i) one.push_back(r.s16(i));
            got.push_back(one);
        }
        EXPECT_EQ(got, k.records) << k.to.x << "," << k.to.y;
    }
    // Shapes are held to the range.
    {
        MetafileWriter writer(dir / "clip.wmf");
        writer.rectangle(-70000, 0, 70000, 10);
        writer.polygon({{0, 0}, {40000, -40000}});
        ASSERT_TRUE(writer.finish());
    }
    const Wmf w = readWmf(dir / "clip.wmf");
    ASSERT_TRUE(w.wellFormed);
    // Rectangle words run bottom, right, top, left, the reverse of the call's arguments.
    EXPECT_EQ(w.records[0].s16(1), 32767);   // right
    EXPECT_EQ(w.records[0].s16(3), -32768);  // left
    // Word 0 is the vertex count and x, y pairs follow, so the second vertex is in words 3 and 4.
    // Unlike the ends of a line, each coordinate is held to the range separately: (40000, -40000)
    // becomes (32767, -32768).
    EXPECT_EQ(w.records[1].s16(3), 32767);
    EXPECT_EQ(w.records[1].s16(4), -32768);
}

TEST_F(MetafileTest, APolygonOfMoreVerticesThanARecordHoldsIsThinnedEvenly) {
    std::vector<DevicePoint> ring;
    // No two vertices are equal, so the coordinates identify which one was kept: vertex 69999 is
    // (999, 69).
    for (int i = 0; i < 70000; ++i) ring.push_back({i % 1000, i / 1000});
    {
        MetafileWriter writer(dir / "ring.wmf");
        writer.polygon(ring);
        ASSERT_TRUE(writer.finish());
    }
    const Wmf w = readWmf(dir / "ring.wmf");
    ASSERT_TRUE(w.wellFormed);
    const auto& r = w.records[0];
    // The count is a signed 16-bit word, which limits a polygon record to 32767 vertices.
    ASSERT_EQ(r.u16(0), 32767);
    // Two words of size, one of function and one of count come before the two words per vertex.
    EXPECT_EQ(r.sizeWords, 4u + 2 * 32767);
    EXPECT_EQ(r.s16(1), 0);  // the first vertex
    EXPECT_EQ(r.s16(2), 0);
    EXPECT_EQ(r.s16(2 * 32767 - 1), 69999 % 1000);  // the last
    EXPECT_EQ(r.s16(2 * 32767), 69999 / 1000);
}

TEST_F(MetafileTest, ASecondExportReplacesTheFirstAndFailuresLeaveNoFile) {
    const auto out = dir / "dem.wmf";
    test::FakeDeviceWindow small(4, 3), large(9, 5);
    // The pictures differ in width, so the 9 read back below can come from the second export
    // alone.
    ASSERT_TRUE(exportMetafile(small, small.geometry(), out));
    ASSERT_TRUE(exportMetafile(large, large.geometry(), out));
    EXPECT_EQ(readWmf(out).records[0].s16(1), 9);
    EXPECT_EQ(filesIn(), 1u);
    // Kept to show that the failing exports below leave the earlier file's contents untouched.
    const std::string before = test::readTextFile(out);

    struct Case {
        const char* name;
        std::filesystem::path target;
        bool pictureFails;
        std::string message;
    };
    // A folder that is not empty cannot be replaced by renaming a file onto it, which makes the
    // last step of the export fail after the metafile has been written.
    std::filesystem::create_directories(dir / "busy.wmf" / "inside");
    const std::vector<Case> cases{
        {"no such folder", dir / "none" / "dem.wmf", false,
         "Error creating the metafile. Metafile may be in use by another program."},
        {"picture fails", out, true, ""},
        {"rename fails", dir / "busy.wmf", false, "Error closing the metafile."},
    };
    for (const Case& k : cases) {
        // Messages add up in the recording host, so each case starts from none.
        rec.messages.clear();
        test::FakeDeviceWindow win(6, 6);
        win.pictureFails = k.pictureFails;
        EXPECT_FALSE(exportMetafile(win, win.geometry(), k.target)) << k.name;
        if (k.message.empty()) {
            EXPECT_TRUE(rec.messages.empty()) << k.name;
        } else {
            ASSERT_EQ(rec.messages.size(), 1u) << k.name;
            EXPECT_EQ(rec.messages[0].text, k.message);
        }
        EXPECT_EQ(filesIn(), 2u) << k.name;  // the older file and the busy folder only
        EXPECT_EQ(test::readTextFile(out), before) << k.name;
    }
}

}  // namespace
}  // namespace kuv
