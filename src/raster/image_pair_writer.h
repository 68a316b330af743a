#pragma once
// Shared by the image writers: the header text, and writing a header and
// data file as a pair under temporary names.

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "raster/input_file.h"

namespace kuv::detail {

// The nine header lines, each ended by CR LF: "min:" + separator + minText,
// "max:" + separator + maxText, the six template lines, "data type:" TAB dataType.
std::string headerText(std::string_view separator, const std::string& minText,
                       const std::string& maxText, const std::array<std::string, 6>& lines,
                       std::string_view dataType);

// Writes the data file (through writeData) and then the header (the text
// makeHeader gives once the data are written, so a writer can find the
// minimum and maximum in the same pass) under temporary names beside
// outHeader, and puts both into place, data first: the new data file takes
// the old one's place in one step, the old one kept until the header is in
// place (ReplacedFile, atomic_file.h), then the header is renamed over its
// own. So the output's data file holds a whole file, the old or the new, at
// every moment, and any failure leaves an existing pair as it was and
// returns false. The steps ask fileStepGoesAhead (file_steps.h). The
// scratch files an earlier, killed write of the pair left are removed
// first (sweepScratchLeftovers).
//
// A header path ending in ".dep" in another letter case is written with
// ".dep" in lower case (see outputHeaderPath), so the pair never shares its
// data file with another: a header of the same stem with ".dep" in another
// letter case that reads this data file by the case rule ("dem.DEP" over
// "dem.kuv") is replaced with the pair (removed once the pair is in place,
// kept on a failure). A header name without a stem (hasImageStem), one
// whose scratch names would not fit its folder (scratchNamesFit), or a pair
// whose old files the run that lives cannot keep aside (RunOutputs) writes
// nothing and gives false; reportWriteFailure then says why.
bool writeImagePair(const std::filesystem::path& outHeader,
                    const std::function<void(std::ostream&)>& writeData,
                    const std::function<std::string()>& makeHeader);

// Moves the pair of `fromHeader` (a scratch pair in the same folder) onto
// `toHeader`, made to end in ".dep" in lower case and handed back, by the
// same steps as writeImagePair (the old data file kept until the header is
// in place, the scratch files an earlier write of the target left removed,
// the same care for a header in another letter case that reads the
// target's data file). Returns false when a rename failed, with the old
// pair put back.
bool renameImagePair(const std::filesystem::path& fromHeader, std::filesystem::path& toHeader);

// Makes the header path end in ".dep" in lower case (outputHeaderPath).
void ensureHeaderExtension(std::filesystem::path& outHeader);

// The messages of a failed write (exclamation icon, "An Error Has Occurred");
// for a header name without a stem, noImageStemText; for one whose scratch
// names would not fit its folder, imageNameTooLongText.
void reportTemplateFailure(const std::filesystem::path& templateHeader,
                           const std::filesystem::path& outHeader);
void reportWriteFailure(const std::filesystem::path& outHeader);
// "File not read." (no icon, "An Error Has Occurred").
void reportReadFailure();

// Gathers the rows of a data file into blocks of about 1 MiB and hands each
// block to the stream in one write: thousands of row-sized writes cost the
// file system several times what the copy into the block costs. A row wider
// than a block is a block of its own. The bytes written are those of the
// rows in the order given.
class RowBlockWriter {
  public:
    RowBlockWriter(std::ostream& out, std::size_t rowValues);
    ~RowBlockWriter() = default;
    RowBlockWriter(const RowBlockWriter&) = delete;
    RowBlockWriter& operator=(const RowBlockWriter&) = delete;
    // The place of the next row's rowValues values, to be filled before the
    // next call; the row counts as given from then on.
    float* nextRow();
    // Copies the next row from `row`.
    void add(const float* row);
    // Writes the rows gathered so far; the stream's state tells whether
    // every write succeeded.
    void flush();
    // False once a write failed.
    bool good() const { return static_cast<bool>(out_); }

  private:
    std::ostream& out_;
    std::size_t rowValues_;
    std::size_t rowsPerBlock_;
    std::size_t used_ = 0;
    std::vector<float> block_;
};

}  // namespace kuv::detail
