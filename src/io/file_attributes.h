#pragma once
// The file attributes manager's work on the files of the working directory:
// the panel's texts of an image header or a vector file's header, saving
// edited attributes after checking them, and renaming, copying and deleting
// an image as its header and data file together. Each reports its failures
// through the host and returns whether it succeeded.

#include <filesystem>
#include <optional>
#include <string>

namespace kuv {

enum class FileKind { Image, Vector };

// What the attribute panel shows of a file.
struct FileAttributes {
    std::string name;      // lblName: the file name less its last four characters
    std::string date;      // lblDate: last write, local time, "yyyy-mm-dd hh:mm:ss"
    std::string fileSize;  // lblFileSize: data file (image) or file size, "<k> KB"
    std::string minVal, maxVal, minX, maxX, minY, maxY;
    std::string rows, cols;  // "n/a" for a vector file
    std::string gridRes;     // "n/a" for a vector file
};

// The panel's texts of the header `path` (image) or vector file; no value
// when the file cannot be read.
std::optional<FileAttributes> readFileAttributes(const std::filesystem::path& path, FileKind kind);

// The eight boxes of an image's panel, as typed.
struct ImageAttributeTexts {
    std::string minVal, maxVal, minX, maxX, minY, maxY, rows, cols;
};

// Checks every box ("<label> is not a number."; a minimum or maximum that
// is no finite single, "nan", "inf" or 1e39, "Invalid value: the <label>
// must be a finite number within single precision."; "Rows and Columns must
// be whole numbers from 1 to 32,767."), the extent by the shared extent
// check (finite edges, north above south, east above west, a cell size; the
// message names the boxes) and that rows × cols × 4 is the data
// file's size, then rewrites the header in the TAB form: min as typed, max
// through single precision, the rest as typed (all trimmed).
bool saveImageAttributes(const std::filesystem::path& headerPath, const ImageAttributeTexts& texts);

// Checks the two texts (as the image's minimum and maximum) and the file's
// records, then writes the new minimum
// and maximum over its first 8 bytes; the rest of the file is unchanged.
bool saveVectorAttributes(const std::filesystem::path& vtrPath, const std::string& minText,
                          const std::string& maxText);

// The target a file dialog's answer names: an image name resolved by the
// image-name rule (".dep" appended unless present), a vector name with its
// last three characters replaced by "vtr".
std::filesystem::path fileTargetOf(const std::string& answer, FileKind kind);

// True when renaming or copying `from` onto `to` replaces a file: `to`
// exists, or (an image) a header of its stem in another letter case reads
// its data file.
bool targetInUse(const std::filesystem::path& from, const std::filesystem::path& to, FileKind kind);

// Renames (copies) a file, an image as its header and data file together.
// An existing target is set aside and removed only once every step
// succeeded; so is a header of the target's stem in another letter case
// that reads the target's data file ("x.DEP" beside "x.kuv"), which would
// otherwise describe data it no longer has. A failure undoes every step,
// puts the target back and reports ("An error has occurred during renaming;
// <file> was left as it was.", "An error has occurred during copying;
// nothing was changed."). A target that is the file itself is left alone;
// an image name without a stem is refused (noImageStemText).
bool renameFilePair(const std::filesystem::path& from, const std::filesystem::path& to,
                    FileKind kind);
bool copyFilePair(const std::filesystem::path& from, const std::filesystem::path& to,
                  FileKind kind);
// Deletes a file, an image with its data file: the header named, or the
// one header of that stem with ".dep" in another letter case when the
// named one is not there, goes together with its data file and every other
// header that reads that data file, or nothing is deleted ("<file> could
// not be deleted."). A folder is refused ("<folder> is a folder, not an
// image; nothing was deleted.").
bool deleteFilePair(const std::filesystem::path& path, FileKind kind);

}  // namespace kuv
