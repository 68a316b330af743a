#pragma once
// The fixture of the conditioning, terrain, depression, hydrology and some
// analysis run tests: the shared working folder under the names they use.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/working_folder.h"

namespace kuv::test {

class ConditioningFiles : public ::testing::Test, public WorkingFolder {
  protected:
    // Writes the image `name`.dep/.kuv in the working directory.
    std::filesystem::path writeDem(const std::string& name, const Rows& rows,
                                   double cellSize = 1.0) {
        return writeRowsImage(name, rows, cellSize);
    }
    // Whether the working directory holds `file` (a name with its extension).
    bool exists(const std::string& file) const { return std::filesystem::exists(dir / file); }
};

}  // namespace kuv::test
