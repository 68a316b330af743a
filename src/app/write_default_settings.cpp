// Build step: writes the default KUV_settings into the program folder named
// on the command line, unless the folder has one already (a rebuild keeps
// the user's settings). The values come from the same code a first start
// uses, so the two can never differ.
#include <cstdio>
#include <filesystem>

#include "settings/settings_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kuv_write_default_settings <program folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    if (!kuv::writeDefaultSettingsFile(folder)) {
        std::fprintf(stderr, "could not write %s\n", kuv::settingsFilePath(folder).c_str());
        return 1;
    }
    return 0;
}
