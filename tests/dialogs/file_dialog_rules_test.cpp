/*
 * Checks the rules that file dialogs follow, as plain functions on strings, with paths that need
 * not exist. A filter string is split into descriptions and patterns; the pattern then decides the
 * home folder, the text a click puts in the name box and the extension added to a typed name. A
 * FileDialogState gathers the caption, typed name, selected file, folder, pattern and home flag,
 * and the result functions turn it into the answer, with the caption choosing the rule. Two tables
 * drive the filter and result tests, and the rest are direct calls.
 */
#include <gtest/gtest.h>

#include "dialogs/file_dialog_rules.h"

namespace kuv {
namespace {

// One filter string with the entries it must yield, in order; an empty list means the filter
// offers nothing.
struct FilterCase {
    const char* filter;
    std::vector<FileType> expected;
};

class FilterParsing : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterParsing, SplitsEntriesAndPatterns) {
    const FilterCase& c = GetParam();
    const std::vector<FileType> types = parseFilter(c.filter);
    // Stops the test on a length mismatch, because the loop below indexes both lists by the same
    // i.
    ASSERT_EQ(types.size(), c.expected.size()) << c.filter;
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i].description, c.expected[i].description) << c.filter;
        EXPECT_EQ(types[i].pattern, c.expected[i].pattern) << c.filter;
    }
}

// The description keeps its bracketed pattern, and the pattern is the text between the brackets.
// Empty entries between bars are dropped, and an entry whose bracket never closes falls back to
// *.* just like one with no bracket.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterParsing,
    ::testing::Values(
        FilterCase{"|KUV Image File (*.dep)|", {{"KUV Image File (*.dep)", "*.dep"}}},
        FilterCase{"|Text File (*.txt)|ASCII file (*.asc)|KUV Image File (*.dep)|Raster Calc "
                   "Script (*.rcs)|KUV Depression Info File (*.dif)|All Files (*.*)|",
                   {{"Text File (*.txt)", "*.txt"},
                    {"ASCII file (*.asc)", "*.asc"},
                    {"KUV Image File (*.dep)", "*.dep"},
                    {"Raster Calc Script (*.rcs)", "*.rcs"},
                    {"KUV Depression Info File (*.dif)", "*.dif"},
                    {"All Files (*.*)", "*.*"}}},
        FilterCase{
            "|Bitmap Images (*.bmp)|Device Independent Bitmaps (*.dib)|",
            {{"Bitmap Images (*.bmp)", "*.bmp"}, {"Device Independent Bitmaps (*.dib)", "*.dib"}}},
        // A filter without its closing bar still gives its last entry.
        FilterCase{"|Text File (*.txt)", {{"Text File (*.txt)", "*.txt"}}},
        FilterCase{"|Text File (*.txt)|All Files (*.*)",
                   {{"Text File (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}}},
        // Nor does a missing opening bar or an empty entry stall the split.
        FilterCase{"Text File (*.txt)|", {{"Text File (*.txt)", "*.txt"}}},
        FilterCase{"|A (*.a)||B (*.b)|", {{"A (*.a)", "*.a"}, {"B (*.b)", "*.b"}}},
        FilterCase{"", {}}, FilterCase{"|", {}}, FilterCase{"||", {}},
        // An entry without a pattern offers every file.
        FilterCase{"|Anything|", {{"Anything", "*.*"}}},
        FilterCase{"|Broken (*.x|", {{"Broken (*.x", "*.*"}}}));

TEST(FileDialogRules, ExtensionAndListingPattern) {
    EXPECT_EQ(extensionOf("*.txt"), ".txt");
    EXPECT_EQ(extensionOf("*.rcl"), ".rcl");
    // The pattern for any file has no extension to give, so nothing is appended to or cut from a
    // name under it.
    EXPECT_EQ(extensionOf("*.*"), "");
    EXPECT_EQ(listingPattern("*.*"), "*");
    EXPECT_EQ(listingPattern("*.dep"), "*.dep");
}

TEST(FileDialogRules, HomeFolderIsPalettesForPaletteFilesAndWorkingDirectoryOtherwise) {
    EXPECT_EQ(homeFolder("*.plt", "/data/wd", "/opt/kuv"), "/opt/kuv/palettes");
    EXPECT_EQ(homeFolder("*.dep", "/data/wd", "/opt/kuv"), "/data/wd");
    // The trailing slash is removed, which matters because showsHomeFolder compares the two paths
    // as text.
    EXPECT_EQ(homeFolder("*.*", "/data/wd/", "/opt/kuv/"), "/data/wd");
    EXPECT_TRUE(showsHomeFolder("/data/wd", "/data/wd"));
    EXPECT_FALSE(showsHomeFolder("/data/WD", "/data/wd"));  // exact, case-sensitive text
    EXPECT_FALSE(showsHomeFolder("/data/wd/sub", "/data/wd"));
    EXPECT_TRUE(showsHomeFolder("/", "/"));
}

TEST(FileDialogRules, NameBoxAfterClick) {
    // In the home folder the pattern's extension is cut from the name, so dem1.dep shows as dem1;
    // under *.* it stays. Elsewhere the box takes the full path with its extension, since a bare
    // name would not tell the folder.
    EXPECT_EQ(nameBoxAfterClick("dem1.dep", "/wd", "*.dep", true), "dem1");
    EXPECT_EQ(nameBoxAfterClick("a.txt", "/wd", "*.txt", true), "a");
    EXPECT_EQ(nameBoxAfterClick("a.txt", "/wd", "*.*", true), "a.txt");
    EXPECT_EQ(nameBoxAfterClick("x.dep", "/wd/F", "*.dep", false), "/wd/F/x.dep");
    // The root folder already ends in a slash, so no second one is put in.
    EXPECT_EQ(nameBoxAfterClick("x.dep", "/", "*.dep", false), "/x.dep");
}

// One dialog state and its answer. An empty string means that nothing was chosen, whereas nullopt
// means that the caption matched no rule and gave no answer.
struct ResultCase {
    const char* name;
    FileDialogState state;
    std::optional<std::string> expected;
};

class FileDialogResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(FileDialogResult, FollowsTheCaptionRule) {
    const ResultCase& c = GetParam();
    EXPECT_EQ(fileDialogResult(c.state), c.expected) << c.name;
}

// Keeps each table row on a line or two. The arguments follow the field order of FileDialogState,
// and most are strings, so swapping two would still compile. The home flag is taken as given and
// not worked out from the folder: the save rows pass /F together with true.
FileDialogState st(std::string_view caption, std::string typed, std::string selected,
                   std::string folder, std::string pattern, bool home) {
    return {std::string(caption), std::move(typed),   std::move(selected),
            std::move(folder),    std::move(pattern), home};
}

// For opening, a selection beats typed text, so "other" typed over dem1.dep still gives dem1.
// Without a selection, a typed name counts only for *.dep in the home folder. The editor's caption
// returns a full path even at home. For saving, the typed text leads: the folder is put before a
// bare name, and the pattern's extension is added only if the name has no stop, so rep becomes
// /F/rep.txt and rep.log becomes /F/rep.log.
INSTANTIATE_TEST_SUITE_P(
    Table, FileDialogResult,
    ::testing::Values(
        ResultCase{"image in home", st(kCaptionOpenFile, "dem1", "dem1.dep", "/wd", "*.dep", true),
                   "dem1"},
        ResultCase{"typed new image name", st(kCaptionOpenFile, "newdem", "", "/wd", "*.dep", true),
                   "newdem"},
        ResultCase{"typed over a selection is ignored",
                   st(kCaptionOpenFile, "other", "dem1.dep", "/wd", "*.dep", true), "dem1"},
        ResultCase{"image in another folder",
                   st(kCaptionOpenFile, "/wd/F/x.dep", "x.dep", "/wd/F", "*.dep", false),
                   "/wd/F/x.dep"},
        ResultCase{"any file in home", st(kCaptionOpenFile, "a.txt", "a.txt", "/wd", "*.*", true),
                   "a.txt"},
        ResultCase{"typed text name without selection",
                   st(kCaptionOpenFile, "notes", "", "/wd", "*.txt", true), ""},
        ResultCase{"script in home", st(kCaptionOpenScript, "s1", "s1.rcs", "/wd", "*.rcs", true),
                   "s1"},
        ResultCase{"script with plain caption",
                   st(kCaptionOpenFile, "s1", "s1.rcs", "/wd", "*.rcs", true), "s1"},
        ResultCase{"hillshade base",
                   st(kCaptionHillshadeBase, "dem1", "dem1.dep", "/wd", "*.dep", true), "dem1"},
        ResultCase{"no selection outside home chooses nothing",
                   st(kCaptionOpenFile, "abc", "", "/wd/F", "*.dep", false), ""},
        ResultCase{"editor open in home",
                   st(kCaptionOpenForEditor, "a", "a.txt", "/wd", "*.txt", true), "/wd/a.txt"},
        ResultCase{"editor open without selection",
                   st(kCaptionOpenForEditor, "a", "", "/wd", "*.txt", true), ""},
        ResultCase{"save text bare", st(kCaptionSaveTextAs, "rep", "", "/F", "*.txt", true),
                   "/F/rep.txt"},
        ResultCase{"save text with stop",
                   st(kCaptionSaveTextAs, "rep.log", "", "/F", "*.txt", true), "/F/rep.log"},
        ResultCase{"save text with folder",
                   st(kCaptionSaveTextAs, "/out/rep", "", "/F", "*.txt", true), "/out/rep.txt"},
        ResultCase{"save text with folder and stop",
                   st(kCaptionSaveTextAs, "/out/rep.csv", "", "/F", "*.txt", true), "/out/rep.csv"},
        ResultCase{"save text as any file adds no extension",
                   st(kCaptionSaveTextAs, "rep", "", "/F", "*.*", true), "/F/rep"},
        ResultCase{"save file bare", st(kCaptionSaveFile, "rules", "", "/F", "*.rcl", true),
                   "/F/rules.rcl"},
        ResultCase{"save file with stop",
                   st(kCaptionSaveFile, "rules.txt", "", "/F", "*.rcl", true), "/F/rules.txt"},
        ResultCase{"save file named by a click elsewhere",
                   st(kCaptionSaveFile, "/G/r.rcl", "r.rcl", "/G", "*.rcl", false), "/G/r.rcl"},
        ResultCase{"unknown caption leaves the result",
                   st("Pick Something", "x", "x.dep", "/wd", "*.dep", true), std::nullopt}),
    [](const ::testing::TestParamInfo<ResultCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "image in home" becomes
        // image_in_home. Names must also stay unique after this change, so two rows may not differ
        // in punctuation alone.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PaletteDialogRules, NameBoxAfterClick) {
    EXPECT_EQ(paletteNameBoxAfterClick("high_relief.plt", "/p/palettes", true), "high_relief");
    EXPECT_EQ(paletteNameBoxAfterClick("p.plt", "/F", false), "/F/p.plt");
}

// Unlike the image rules, a palette chosen at home comes back with its folder and extension.
// Opening a typed name without a selection works only at home: abc gives the palettes path there
// and an empty string in /F. Saving accepts a typed name in any folder and adds .plt unless the
// name has a stop.
TEST(PaletteDialogRules, ResultIsAFullPalettePath) {
    const std::string prog = "/opt/kuv";
    const std::string pal = "/opt/kuv/palettes";
    struct Case {
        FileDialogState s;
        std::string expected;
    } cases[] = {
        {st(kCaptionOpenPalette, "high_relief", "high_relief.plt", pal, "*.plt", true),
         pal + "/high_relief.plt"},
        {st(kCaptionOpenPalette, "/F/p.plt", "p.plt", "/F", "*.plt", false), "/F/p.plt"},
        {st(kCaptionOpenPalette, "abc", "", pal, "*.plt", true), pal + "/abc.plt"},
        {st(kCaptionOpenPalette, "abc", "", "/F", "*.plt", false), ""},
        {st(kCaptionSavePaletteAs, "mypal", "", "/F", "*.plt", false), "/F/mypal.plt"},
        {st(kCaptionSavePaletteAs, "mypal.txt", "", "/F", "*.plt", false), "/F/mypal.txt"},
        {st(kCaptionSavePaletteAs, "/F/p.plt", "p.plt", "/F", "*.plt", false), "/F/p.plt"},
        {st(kCaptionSavePaletteAs, "mine", "", pal, "*.plt", true), pal + "/mine.plt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paletteDialogResult(c.s, prog), c.expected) << c.s.caption << " " << c.s.typed;
}

TEST(FileDialogRules, DeleteTakesAHeadersDataFileAlong) {
    EXPECT_EQ(filesToDelete("/wd", "dem1.dep", true),
              (std::vector<std::string>{"/wd/dem1.dep", "/wd/dem1.kuv"}));
    // The header's extension is matched in any case; the data file keeps the stem's spelling but
    // gets a lower-case .kuv.
    EXPECT_EQ(filesToDelete("/wd", "DEM.DEP", true),
              (std::vector<std::string>{"/wd/DEM.DEP", "/wd/DEM.kuv"}));
    EXPECT_EQ(filesToDelete("/wd", "a.txt", true), (std::vector<std::string>{"/wd/a.txt"}));
    EXPECT_EQ(filesToDelete("/wd", "dem1.dep", false), (std::vector<std::string>{"/wd/dem1.dep"}));
    // An empty name must give an empty list, or the path built from it would be the folder itself.
    EXPECT_TRUE(filesToDelete("/wd", "", true).empty());
}

}  // namespace
}  // namespace kuv
