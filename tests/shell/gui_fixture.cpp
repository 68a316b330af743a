/*
 * Locates the shipped program folder and fills a temporary one with copies of its palettes and
 * pictures.
 */
#include "gui_fixture.h"

#include <cstdlib>

namespace kuv::test {

namespace fs = std::filesystem;

fs::path shippedProgramFolder() {
    const char* folder = std::getenv("KUV_PROGRAM_FOLDER");
    // An empty variable counts as unset, so the compiled-in folder is used then too.
    if (folder && *folder) return fs::path(folder);
    return fs::path(KUV_TEST_PROGRAM_FOLDER);
}

ProgramFolderCopy::ProgramFolderCopy() {
    const fs::path shipped = shippedProgramFolder();
    fs::copy(shipped / "palettes", dir_ / "palettes", fs::copy_options::recursive);
    fs::copy_file(shipped / "splash screen.gif", dir_ / "splash screen.gif");
    fs::copy_file(shipped / "kuv_icon.png", dir_ / "kuv_icon.png");
}

}  // namespace kuv::test
