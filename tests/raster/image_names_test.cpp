/*
 * Pins down how a typed image name becomes a path. resolveName joins a bare name to the host's
 * working directory and appends the extension unless the name already ends in it, in either case.
 * outputHeaderPath also turns an ending such as .DEP into .dep, and hasExtension is the comparison
 * on its own. The host has to be in scope with its folder set before a bare name is resolved.
 */
#include "raster/image_names.h"

#include <gtest/gtest.h>

#include "host/recording_host.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

TEST(ResolveName, WorkingDirectoryAndExtension) {
    RecordingHost rec;
    ScopedHost scope(rec);
    rec.setWorkingDirectory("/data/work");
    // A name with a folder part is not joined to the working directory, so "sub/dem" stays
    // relative.
    const std::pair<const char*, const char*> cases[] = {
        {"dem", "/data/work/dem.dep"},
        {"dem.dep", "/data/work/dem.dep"},  // never "dem.dep.dep"
        {"DEM.DEP", "/data/work/DEM.DEP"},
        {"dem.Dep", "/data/work/dem.Dep"},
        {"my dem.x", "/data/work/my dem.x.dep"},
        {"/other/dem", "/other/dem.dep"},  // a folder is kept
        {"/other/dem.dep", "/other/dem.dep"},
        {"sub/dem", "sub/dem.dep"},
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(resolveName(name), fs::path(path)) << name;
    EXPECT_EQ(resolveName("script", ".txt"), fs::path("/data/work/script.txt"));
    EXPECT_EQ(resolveName("script.TXT", ".txt"), fs::path("/data/work/script.TXT"));
}

TEST(OutputHeaderPath, EndsInLowerCaseDep) {
    const std::pair<const char*, const char*> cases[] = {
        {"/w/dem.dep", "/w/dem.dep"},     {"/w/dem.DEP", "/w/dem.dep"},
        {"/w/Dem.Dep", "/w/Dem.dep"},     {"/w/DEM.dEp", "/w/DEM.dep"},
        {"/w/dem", "/w/dem.dep"},         {"/w/dem.x", "/w/dem.x.dep"},
        {"/W.DEP/dem", "/W.DEP/dem.dep"},  // the folder keeps its case
        {"dem.DEP.DEP", "dem.DEP.dep"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(outputHeaderPath(name), fs::path(path)) << name;
}

TEST(ResolveName, HasExtensionIgnoresCase) {
    EXPECT_TRUE(hasExtension("a.dep", ".dep"));
    EXPECT_TRUE(hasExtension("/x/A.DeP", ".dep"));
    // Only the very end of the name counts, and the dot belongs to the match.
    EXPECT_FALSE(hasExtension("a.dep.bak", ".dep"));
    EXPECT_FALSE(hasExtension("dep", ".dep"));
    EXPECT_FALSE(hasExtension("adep", ".dep"));
}

}  // namespace
}  // namespace kuv
