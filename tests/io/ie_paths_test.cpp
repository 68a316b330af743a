// The Import/Export Raster run: its path rules, single and batch mode, and
// the refusal of an output that would replace its input.

#include <gtest/gtest.h>

#include "io/io_fixture.h"
#include "io/run_ie.h"
#include "raster/image_names.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

using IERun = IOFiles;

// Each block is a table of a typed text and the path it must resolve to, so a new rule is a new
// row. The paths are worked out from the text alone, and none of the files named here is written
// first.
TEST_F(IERun, InputAndOutputPathRules) {
    const fs::path w = dir.path();
    struct In {
        const char* text;
        fs::path path;
    } inputs[] = {
        {"dem1", w / "dem1.dep"},
        {"dem1.dep", w / "dem1.dep"},
        {"/data/dem1", "/data/dem1"},
        {"/data/dem1.dep", "/data/dem1.dep"},
    };
    // A bare name gets the working folder and, when it has no extension, .dep. A path from the
    // root is taken as it stands: /data/dem1 stays without an extension.
    for (const auto& c : inputs) EXPECT_EQ(ieInputPath(c.text), c.path) << c.text;

    // The conversion decides the extension that is added: .dep for these imports, .asc for TtoG,
    // none for TtoI, TtoArcBin or XYZ. Unlike an input, an output given from the root is completed
    // too, so /data/pic becomes /data/pic.dep. An extension that matches in another letter case is
    // kept, so s.DEP does not turn into s.DEP.dep.
    struct Out {
        IEConversion conversion;
        const char* text;
        fs::path path;
    } outputs[] = {
        {IEConversion::GtoT, "out", w / "out.dep"},
        {IEConversion::GtoT, "out.dep", w / "out.dep"},
        {IEConversion::BMPtoKUV, "/data/pic", "/data/pic.dep"},
        {IEConversion::SurfToKUV, "/data/s.DEP", "/data/s.DEP"},
        {IEConversion::TtoIbin, "dem", w / "dem.dep"},
        {IEConversion::TtoG, "dem", w / "dem.asc"},
        {IEConversion::TtoG, "dem.ASC", w / "dem.ASC"},
        {IEConversion::TtoI, "dem", w / "dem"},
        {IEConversion::TtoArcBin, "dem", w / "dem"},
        {IEConversion::TtoArcAscii, "dem.asc", w / "dem.asc"},
        {IEConversion::XYZ, "pts", w / "pts"},
        {IEConversion::XYZ, "/data/pts.txt", "/data/pts.txt"},
    };
    for (const auto& c : outputs) EXPECT_EQ(ieOutputPath(c.text, c.conversion), c.path) << c.text;

    // A batch has no typed names: both paths come from the list entry and the pattern it was
    // listed under. The row grid under *.* covers an entry with no extension to drop.
    struct Batch {
        const char* entry;
        const char* pattern;
        IEConversion conversion;
        fs::path input;
        fs::path output;
    } batch[] = {
        {"a.rst", "*.rst", IEConversion::IbinToT, w / "a.rst", w / "a.dep"},
        {"grid", "*.*", IEConversion::GtoT, w / "grid", w / "grid.dep"},
        {"dem1.dep", "*.dep", IEConversion::TtoIbin, w / "dem1.dep", w / "dem1.dep"},
        {"dem1.dep", "*.dep", IEConversion::TtoG, w / "dem1.dep", w / "dem1.asc"},
        {"dem1.dep", "*.dep", IEConversion::TtoI, w / "dem1.dep", w / "dem1"},
    };
    // The entry is first split into an input and an output text, then each text is resolved. The
    // output goes through the same ieOutputPath as in single mode, so a change to its rules also
    // moves where batch runs write.
    for (const auto& c : batch) {
        const auto [inputText, outputText] = ieBatchTexts(c.entry, c.pattern);
        EXPECT_EQ(ieBatchInputPath(inputText, c.pattern), c.input) << c.entry;
        EXPECT_EQ(ieOutputPath(outputText, c.conversion), c.output) << c.entry;
    }
    // For TtoIbin the output path dem1.dep is only a base name: the files written are dem1.rdc and
    // dem1.rst. Clash checks have to compare these written files, otherwise an export named after
    // its own input would be refused.
    EXPECT_EQ(ieWrittenFiles(w / "dem1.dep", IEConversion::TtoIbin),
              (std::vector<fs::path>{w / "dem1.rdc", w / "dem1.rst"}));
}

TEST_F(IERun, OptionTable) {
    struct Row {
        IEConversion conversion;
        const char* pattern;
        const char* filter;
    } rows[] = {
        {IEConversion::IbinToT, "*.rst", "|Idrisi Image Files (*.rst)|"},
        {IEConversion::ItoT, "*.rst", "|Idrisi Image Files (*.rst)|"},
        {IEConversion::GtoT, "*.*", "|ASCII Files (*.asc)|Text Files (*.txt)|All Files (*.*)|"},
        {IEConversion::ArcBintoT, "*.hdr", "|Header File (*.hdr)|"},
        {IEConversion::ArcAsciiToT, "*.*",
         "|ArcView Files (*.*)|Text Files (*.txt)|All Files (*.*)|"},
        {IEConversion::SurfToKUV, "*.grd", "|Surfer ASCII Grid Files (*.grd)|"},
        {IEConversion::SRTM, "", "|All Files (*.*)|"},
        {IEConversion::BMPtoKUV, "*.bmp",
         "|Bitmap Images (*.bmp)|Device Independent Bitmaps (*.dib)|"},
        {IEConversion::TtoIbin, "*.dep", "|KUV Image File (*.dep)|"},
        {IEConversion::TtoI, "*.dep", "|KUV Image File (*.dep)|"},
        {IEConversion::TtoG, "*.dep", "|KUV Image File (*.dep)|"},
        {IEConversion::TtoArcBin, "*.dep", "|KUV Image File (*.dep)|"},
        {IEConversion::TtoArcAscii, "*.dep", "|KUV Image File (*.dep)|"},
        {IEConversion::XYZ, "*.dep", "|KUV Image File (*.dep)|"},
    };
    // EXPECT_STREQ compares the characters. EXPECT_EQ on two const char* values would compare
    // addresses and could fail on equal texts.
    for (const auto& r : rows) {
        EXPECT_STREQ(iePattern(r.conversion), r.pattern);
        EXPECT_STREQ(ieFilter(r.conversion), r.filter);
    }
}

// Goes through one set of options three times: a blank output name, a real one, then the SRTM
// option. The callback passed to runIE records whether the run was accepted, which must not happen
// on a refusal.
TEST_F(IERun, SingleModeRefusesEmptyNamesAndConvertsOnce) {
    writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100);
    IEOptions o;
    o.conversion = IEConversion::TtoG;
    o.inputName = "dem";
    // Two spaces count as no name at all, so the refusal rests on the trimmed text and not on its
    // length.
    o.outputName = "  ";
    bool accepted = false;
    EXPECT_FALSE(runIE(o, [&] { accepted = true; }));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(texts(), std::vector<std::string>{"It is necessary to enter a DEM or Output name."});
    EXPECT_EQ(host.messages[0].title, "An Error has Occurred");

    host.clear();
    // Input and output are both typed as dem without meeting, because the input resolves to
    // dem.dep and the output to dem.asc.
    o.outputName = "dem";
    EXPECT_TRUE(runIE(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(exists("dem.asc"));
    // The assertion guards front(), which is undefined on an empty container. The run must both
    // announce itself and leave the status hidden again once it ends.
    ASSERT_FALSE(host.statusEvents.empty());
    EXPECT_EQ(host.statusEvents.front().text, "Running: Import/Export");
    EXPECT_FALSE(host.statusVisible());

    // The SRTM option converts nothing.
    host.clear();
    o.conversion = IEConversion::SRTM;
    EXPECT_TRUE(runIE(o));
    EXPECT_TRUE(texts().empty());
}

TEST_F(IERun, AnOutputThatWouldReplaceTheInputIsRefused) {
    // An ArcView text that already bears the .dep extension: the import turns the output name dem
    // into dem.dep, which is the very file being read.
    write("dem.dep", "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
    // The content is kept for comparison, since a file that merely still exists could have been
    // emptied or rewritten.
    const std::string before = bytes("dem.dep");
    IEOptions o;
    o.conversion = IEConversion::ArcAsciiToT;
    o.inputName = "dem.dep";
    o.outputName = "dem";
    bool accepted = false;
    EXPECT_FALSE(runIE(o, [&] { accepted = true; }));
    EXPECT_FALSE(accepted);
    const std::string message = "The output " + p("dem.dep").string() +
                                " would replace the input file. Please choose another output name.";
    EXPECT_EQ(texts(), std::vector<std::string>{message});
    EXPECT_EQ(bytes("dem.dep"), before);

    // Batch mode stops at that entry; those before it stay converted.
    host.clear();
    write("a.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n7\n");
    write("z.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n8\n");
    o.batch = true;
    o.pattern = "*.*";
    // The clashing entry stands in the middle, so the run shows both sides: a.asc comes before it
    // and is converted, z.asc comes after it and is not reached.
    o.entries = {"a.asc", "dem.dep", "z.asc"};
    std::vector<std::string> shown;
    o.showEntry = [&](const std::string& in, const std::string& out) {
        shown.push_back(in + ">" + out);
    };
    EXPECT_FALSE(runIE(o));
    EXPECT_EQ(texts(), std::vector<std::string>{message});
    // dem.dep is in the list although it is refused, so showEntry runs before the check of that
    // entry, and z.asc is missing because the batch has already stopped.
    EXPECT_EQ(shown, (std::vector<std::string>{"a.asc>a", "dem.dep>dem"}));
    EXPECT_EQ(cells("a.dep"), std::vector<float>{7});
    EXPECT_FALSE(exists("z.dep"));
    EXPECT_EQ(bytes("dem.dep"), before);
    EXPECT_FALSE(host.statusVisible());
}

// Entries that would write the same image, or one that would write
// another entry's input: the batch is refused before anything is written.
TEST_F(IERun, BatchEntriesThatMeetAreRefusedBeforeAnythingIsWritten) {
    write("a.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n7\n");
    write("a.txt", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n8\n");
    write("b.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n9\n");
    const std::vector<std::string> before = files();
    IEOptions o;
    o.conversion = IEConversion::ArcAsciiToT;
    o.batch = true;
    o.pattern = "*.*";
    // b.asc clashes with nothing and comes first. Checking entry by entry would have written b.dep
    // before meeting the clash of a.asc and a.txt, and the unchanged file list rules that out.
    o.entries = {"b.asc", "a.asc", "a.txt"};
    bool accepted = false;
    EXPECT_FALSE(runIE(o, [&] { accepted = true; }));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(texts(), std::vector<std::string>{"The entries a.asc and a.txt would both write " +
                                                p("a.dep").string() +
                                                "; nothing was converted. Please convert them in "
                                                "separate runs."});
    EXPECT_EQ(files(), before);
    // An export whose output is another entry's input: the XYZ text of the
    // entry k.kuv.dep is the file k.kuv, the data file of the entry k.dep.
    host.clear();
    writeImage("k", 1, 1, {1}, 1, 0, 1, 0);
    // The content is no real header, yet the clash is the only message expected, so the refusal
    // comes from the names before this text is read.
    write("k.kuv.dep", "header");
    const std::vector<std::string> images = files();
    o.conversion = IEConversion::XYZ;
    o.pattern = "*.dep";
    o.entries = {"k.dep", "k.kuv.dep"};
    EXPECT_FALSE(runIE(o));
    EXPECT_EQ(texts(),
              std::vector<std::string>{"The entry k.kuv.dep would write " + p("k.kuv").string() +
                                       ", which the entry k.dep reads; nothing was "
                                       "converted. Please convert them in separate runs."});
    EXPECT_EQ(files(), images);
    // Entries apart are converted.
    host.clear();
    o.conversion = IEConversion::ArcAsciiToT;
    o.pattern = "*.*";
    // With a.txt left out, the two entries lead to a.dep and b.dep and nothing meets. The value 7
    // in a.dep shows that a.asc was the source, as a.txt holds 8.
    o.entries = {"a.asc", "b.asc"};
    EXPECT_TRUE(runIE(o));
    EXPECT_EQ(cells("a.dep"), std::vector<float>{7});
    EXPECT_EQ(cells("b.dep"), std::vector<float>{9});
}

// The name .dep has nothing in front of its extension, so the image would have no stem. The file
// list at the end must hold the input alone.
TEST_F(IERun, AnImportNamedDotDepIsRefusedAndWritesNoHiddenPair) {
    write("a.asc", "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n7\n");
    IEOptions o;
    o.conversion = IEConversion::ArcAsciiToT;
    o.inputName = "a.asc";
    o.outputName = ".dep";
    EXPECT_FALSE(runIE(o));
    EXPECT_EQ(texts(), std::vector<std::string>{noImageStemText(p(".dep"))});
    EXPECT_EQ(files(), std::vector<std::string>{"a.asc"});
}

TEST_F(IERun, BatchIdrisiBinaryExportMayNameTheInput) {
    writeImage("dem1", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100);
    writeImage("dem2", 1, 1, {9}, 1, 0, 1, 0);
    // The output path of dem1.dep equals its input header, so the header is compared before and
    // after to show that the export leaves it alone.
    const std::string header = bytes("dem1.dep");
    IEOptions o;
    o.conversion = IEConversion::TtoIbin;
    o.batch = true;
    o.pattern = "*.dep";
    o.entries = {"dem1.dep", "dem2.dep"};
    bool accepted = false;
    EXPECT_TRUE(runIE(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(texts().empty());
    // The binary export carries the cells over byte for byte, so .rst and .kuv can be compared
    // whole without decoding any floats.
    EXPECT_EQ(bytes("dem1.rst"), bytes("dem1.kuv"));
    EXPECT_EQ(bytes("dem2.rst"), bytes("dem2.kuv"));
    EXPECT_EQ(bytes("dem1.dep"), header);
    // Nothing selected: nothing converted.
    o.entries.clear();
    // An empty selection is a success, not an error, so a caller cannot take true to mean that
    // something was written.
    EXPECT_TRUE(runIE(o));
}

}  // namespace
}  // namespace kuv::test
