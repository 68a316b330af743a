/*
 * Checks the writer and reader of .vtr files against bytes spelled out with VtrBytes, so the file
 * layout is tested and not just a round trip. A file is a 40-byte header followed by records, each
 * a vertex count and a value and then its x, y pairs. Writer tests compare the finished file,
 * reader tests feed good, odd and damaged bytes. A written file takes its place only through
 * finish(), which therefore has to come before a file is read back.
 */
#include "vector/vector_file.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "support/test_support.h"
#include "vector/vector_bytes.h"

namespace kuv {
namespace {

using test::VtrBytes;

// Reading stops at the first answer that is not Record; `last` tells the caller whether that was
// End or Damaged, which the returned records alone cannot show.
std::vector<VectorFeatureRecord> readAllRecords(VectorFileReader& reader,
                                                VectorFileReader::Next* last = nullptr) {
    std::vector<VectorFeatureRecord> records;
    VectorFeatureRecord r;
    VectorFileReader::Next n;
    while ((n = reader.next(r)) == VectorFileReader::Next::Record) records.push_back(r);
    if (last) *last = n;
    return records;
}

TEST(VectorFile, WriterBytes) {
    test::TempDir dir;
    {
        // Header only: the range given for an empty file stays.
        VectorFileWriter w(dir / "empty.vtr", {999999.0f, -999999.0f, 20, 0, 30, 0});
        ASSERT_TRUE(w.finish());
        EXPECT_EQ(test::readTextFile(dir / "empty.vtr"),
                  VtrBytes().header(999999, -999999, 20, 0, 30, 0).bytes);
    }
    {
        // A point is 16 bytes; the range comes from the values written.
        VectorFileWriter w(dir / "pts.vtr", {0, 0, 20, 0, 30, 0});
        // The values 7.5, -2, 3 and 4 give the range -2 to 7.5, which replaces the 0, 0 handed to
        // the constructor; the edges stay as given.
        w.writePoint(7.5f, 5, 10);
        w.writePoint(-2, 15, 10);
        w.write(VectorFeatureRecord{3, {{1, 2}, {3, 4}, {5, 6}}});
        w.write(VectorFeatureRecord{4, {}});  // a record of no vertices is valid
        ASSERT_TRUE(w.finish());
        EXPECT_EQ(test::readTextFile(dir / "pts.vtr"), VtrBytes()
                                                           .header(-2, 7.5, 20, 0, 30, 0)
                                                           .record(1, 7.5, {5, 10})
                                                           .record(1, -2, {15, 10})
                                                           .record(3, 3, {1, 2, 3, 4, 5, 6})
                                                           .record(0, 4)
                                                           .bytes);
    }
    {
        // A fixed range is kept whatever the values; edges are stored as given.
        VectorFileWriter w(dir / "fixed.vtr", {0, 1, -5, 5, -1, 1}, VectorFileWriter::Range::Fixed);
        w.writePoint(1, 0, 0);
        // 9 lies outside the fixed range 0 to 1, yet the header must still say 0 and 1.
        w.writePoint(9, 0, 0);
        ASSERT_TRUE(w.finish());
        EXPECT_EQ(test::readTextFile(dir / "fixed.vtr").substr(0, 40),
                  VtrBytes().header(0, 1, -5, 5, -1, 1).bytes);
    }
}

TEST(VectorFile, WriterLeavesAnOldFileUnlessFinished) {
    test::TempDir dir;
    const std::string old = "old contents";
    test::writeTextFile(dir / "out.vtr", old);
    {
        // Without finish(), the writer's destructor has to drop what was written and leave the
        // existing target alone.
        VectorFileWriter w(dir / "out.vtr", {});
        w.writePoint(1, 2, 3);
    }  // abandoned
    EXPECT_EQ(test::readTextFile(dir / "out.vtr"), old);
    // Nothing of the temporary file is left beside it.
    size_t files = 0;
    // The one file expected is out.vtr itself; the cast to void only quiets the warning about the
    // unused loop variable.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 1u);

    // A folder that does not exist must not disturb construction or writing; the failure is
    // reported by finish().
    VectorFileWriter bad(dir / "no such folder" / "out.vtr", {});
    bad.writePoint(1, 2, 3);
    EXPECT_FALSE(bad.finish());
}

TEST(VectorFile, ManyRecordsCrossTheBuffer) {
    test::TempDir dir;
    VectorFileWriter w(dir / "big.vtr", {});
    std::vector<VectorVertex> line(100000);
    for (size_t i = 0; i < line.size(); ++i) line[i] = {float(i), float(2 * i)};
    // Each line takes 8 + 100000 * 8 = 800008 bytes and each later point 16, so both very large
    // and very many small records pass through the writer and the reader.
    for (int k = 0; k < 30; ++k) w.write(static_cast<float>(k), line.data(), line.size());
    for (int k = 0; k < 70000; ++k) w.writePoint(static_cast<float>(k % 5), float(k), 0);
    ASSERT_TRUE(w.finish());
    VectorFileReader r(dir / "big.vtr");
    ASSERT_TRUE(r.isOpen());
    // The lines have values 0 to 29 and the points 0 to 4, so the range is 0 to 29.
    EXPECT_EQ(r.header().minValue, 0);
    EXPECT_EQ(r.header().maxValue, 29);
    VectorFileReader::Next last;
    const auto records = readAllRecords(r, &last);
    EXPECT_EQ(last, VectorFileReader::Next::End);
    ASSERT_EQ(records.size(), 70030u);
    // Record 29 is the last line and record 70029 the last point (k = 69999); a slip at any
    // earlier record would shift these.
    EXPECT_EQ(records[29].vertices, line);
    EXPECT_EQ(records[29].value, 29);
    EXPECT_EQ(records[70029].vertices, (std::vector<VectorVertex>{{69999, 0}}));
}

TEST(VectorFile, ReaderOrdersEdgesAndWidensASingleValueRange) {
    test::TempDir dir;
    // North 10 lies below south 20, so minY() and maxY() must sort the edges, while east 100 and
    // west 50 are in the usual order.
    VtrBytes().header(5, 5, 10, 20, 100, 50).record(1, 5, {1, 2}).save(dir / "a.vtr");
    VectorFileReader r(dir / "a.vtr");
    ASSERT_TRUE(r.isOpen());
    const auto& h = r.header();
    EXPECT_EQ(h.north, 10);  // stored as written
    EXPECT_EQ(h.minX(), 50);
    EXPECT_EQ(h.maxX(), 100);
    EXPECT_EQ(h.minY(), 10);
    EXPECT_EQ(h.maxY(), 20);
    // With minimum and maximum both 5 the display range would have no width, so 0.001 is added; a
    // real range such as 1 to 3 is left as it is.
    EXPECT_EQ(h.displayMaxValue(), 5.0f + 0.001f);
    VectorFileHeader range{1, 3};
    EXPECT_EQ(range.displayMaxValue(), 3);
    const auto recs = readAllRecords(r);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].vertices, (std::vector<VectorVertex>{{1, 2}}));
}

TEST(VectorFile, ReaderRefusesWhatIsNoVectorFile) {
    test::TempDir dir;
    // 39 bytes is one short of a header, while the 40 bytes of header.vtr below open as a file
    // without records.
    test::writeTextFile(dir / "short.vtr", std::string(39, '\0'));
    EXPECT_FALSE(VectorFileReader(dir / "short.vtr").isOpen());
    EXPECT_FALSE(VectorFileReader(dir / "missing.vtr").isOpen());
    EXPECT_FALSE(VectorFileReader(dir.path()).isOpen());
    VtrBytes().header(0, 0, 0, 0, 0, 0).save(dir / "header.vtr");
    VectorFileReader h(dir / "header.vtr");
    ASSERT_TRUE(h.isOpen());
    VectorFeatureRecord r;
    EXPECT_EQ(h.next(r), VectorFileReader::Next::End);
}

// One kind of damage: `tail` is appended to a file that already holds a header and one good
// record.
struct DamageCase {
    const char* name;
    VtrBytes tail;
    size_t goodRecords;
    // Where the damaged record begins, not where the bad number stands: 40 for the header plus 16
    // for the good point gives 56, and a further record of no vertices (8 bytes) gives 64.
    std::uint64_t offset;
};

TEST(VectorFile, DamagedRecordsStopTheReading) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The count is stored as a float, so it can be negative, fractional or not finite. Counts that
    // are whole must also fit the bytes left: 1e9 vertices are claimed here with a single one
    // behind them.
    const std::vector<DamageCase> cases = {
        {"negative count", VtrBytes().record(-1, 0, {1, 2}), 1, 56},
        {"not a number", VtrBytes().record(nan, 0, {1, 2}), 1, 56},
        {"infinite", VtrBytes().record(inf, 0, {1, 2}), 1, 56},
        {"not whole", VtrBytes().record(1.5f, 0, {1, 2, 3, 4}), 1, 56},
        {"1e9 vertices", VtrBytes().record(1e9f, 0, {1, 2}), 1, 56},
        {"truncated last record", VtrBytes().record(2, 0, {1, 2, 3}), 1, 56},
        {"truncated head", VtrBytes().f(1), 1, 56},
        {"after a good one", VtrBytes().record(0, 3).record(2, 0), 2, 64},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        VtrBytes file;
        file.header(0, 9, 1, 0, 1, 0).record(1, 9, {0.5f, 0.5f});
        file.bytes += c.tail.bytes;
        file.save(dir / "d.vtr");
        VectorFileReader r(dir / "d.vtr");
        ASSERT_TRUE(r.isOpen()) << c.name;
        VectorFileReader::Next last;
        const auto recs = readAllRecords(r, &last);
        EXPECT_EQ(last, VectorFileReader::Next::Damaged) << c.name;
        EXPECT_EQ(recs.size(), c.goodRecords) << c.name;
        EXPECT_EQ(r.damagedAt(), c.offset) << c.name;
        VectorFeatureRecord again;
        EXPECT_EQ(r.next(again), VectorFileReader::Next::Damaged) << c.name;  // it stays stopped
    }
}

TEST(VectorFile, Messages) {
    RecordingHost rec;
    ScopedHost scope(rec);
    // Both functions return false, so a caller can report and fail in one return statement.
    EXPECT_FALSE(showVectorFileDamaged("/d/a.vtr", 56));
    EXPECT_FALSE(showVectorFileNotWritten("/d/b.vtr"));
    ASSERT_EQ(rec.messages.size(), 2u);
    EXPECT_EQ(rec.messages[0].text, "The vector file /d/a.vtr is damaged at byte 56.");
    EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(rec.messages[1].text, "The vector file /d/b.vtr could not be written.");
}

}  // namespace
}  // namespace kuv
