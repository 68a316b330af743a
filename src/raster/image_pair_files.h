#pragma once
// The headers that share a data file. A header whose ".dep" ending has
// upper-case letters reads the lower-case ".kuv" file when there is none in
// its own letter case ("dem.DEP" reads "dem.kuv" when there is no
// "dem.KUV"), so one data file can be read by more than one header. Every
// step that replaces, moves or removes a data file takes those headers with
// it, so that no header is left describing data it no longer has: the image
// writer, the file manager's rename, copy and delete, and the undoing of a
// run that failed.

#include <filesystem>
#include <vector>

#include "raster/scratch_files.h"

namespace kuv {

// The headers beside `header`, other than `header` itself and the files in
// `except`, whose data file is `dataPath` by the reading rule (dataPathOf):
// the same stem with ".dep" in another letter case. A folder that ignores
// letter case shows `header` itself under another case: it is not counted.
std::vector<std::filesystem::path> otherHeadersOfData(
    const std::filesystem::path& header, const std::filesystem::path& dataPath,
    const std::vector<std::filesystem::path>& except = {});

// The files of `header`'s stem with ".dep" in any letter case that exist
// (`header` itself among them when it exists), in a fixed order.
std::vector<std::filesystem::path> headersOfStem(const std::filesystem::path& header);

// The headers otherHeadersOfData finds, moved aside under scratch names
// (held and locked while they are aside) while a pair is put in place:
// restore() puts them back, drop() removes them. Whatever is still aside
// when the object ends is put back.
class HeadersAside {
  public:
    HeadersAside() = default;
    ~HeadersAside() { restore(); }
    HeadersAside(const HeadersAside&) = delete;
    HeadersAside& operator=(const HeadersAside&) = delete;

    // Moves aside the other headers of `dataPath` (see otherHeadersOfData);
    // false, with every move undone, when one cannot be moved.
    bool moveAside(const std::filesystem::path& header, const std::filesystem::path& dataPath,
                   const std::vector<std::filesystem::path>& except = {});
    void restore();
    void drop();

  private:
    struct Moved {
        std::filesystem::path header;
        ScratchHold aside;
    };
    std::vector<Moved> moved_;
};

}  // namespace kuv
