#include "io/file_attributes.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/box_numbers.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/image_pair_files.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "vector/vector_file.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

std::string less4(const std::string& s) {
    return s.size() >= 4 ? s.substr(0, s.size() - 4) : std::string();
}

std::string dateText(const fs::path& path) {
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec) return "";
    // The file clock's distance from now, applied to the system clock.
    const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t t = std::chrono::system_clock::to_time_t(sys);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

std::string sizeText(const fs::path& path) {
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    const double k = ec ? 0.0 : roundHalfEven(static_cast<double>(bytes) / 1024.0);
    return std::to_string(static_cast<unsigned long long>(k)) + " KB";
}

// The files of a pair: the header and its data file, or the one vector file.
std::vector<fs::path> pairOf(const fs::path& path, FileKind kind) {
    if (kind == FileKind::Image) return {path, dataPathOf(path)};
    return {path};
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Moves every source onto its target as one step: each source takes its
// target's place (ReplacedFile, without exchanging names, so a source name
// never shows the file it replaces; a target name always holds a whole file),
// the replaced targets are removed once every move succeeded, and on a
// failure the moves are undone and the old targets put back. A folder in the
// way is never moved, nor removed.
bool moveAllOrNothing(const std::vector<std::pair<fs::path, fs::path>>& moves) {
    std::vector<ReplacedFile> placed(moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (placed[i].replace(moves[i].first, moves[i].second, false)) continue;
        for (std::size_t j = i; j-- > 0;) placed[j].putBack();
        return false;
    }
    for (ReplacedFile& p : placed) p.drop();
    return true;
}

// What an earlier operation of the file manager left in the folder of
// `path` when it was killed (".new", ".del", ".old"), unless a run holds it.
void sweepLeftoversBeside(const fs::path& path) {
    sweepFileManagerLeftovers(path.parent_path().empty() ? fs::path(".") : path.parent_path());
}

bool notNumber(const char* label) {
    return refuse(kTitleError, std::string(label) + " is not a number.");
}

// The range of an image or vector file is held in single precision: a NaN,
// an infinity or a number beyond the largest single is no minimum or
// maximum. True (after the message) when either text is refused.
bool refuseRangeBeyondSingle(const std::string& minText, const std::string& maxText) {
    const std::pair<const std::string*, const char*> range[] = {{&minText, "Minimum Value"},
                                                                {&maxText, "Maximum Value"}};
    for (const auto& [text, label] : range)
        if (!singleFromText(*text)) {
            refuse(kTitleError, std::string(kInvalidValue) + ": the " + label +
                                    " must be a finite number within single precision.");
            return true;
        }
    return false;
}

}  // namespace

std::optional<FileAttributes> readFileAttributes(const fs::path& path, FileKind kind) {
    FileAttributes a;
    a.name = less4(path.filename().string());
    a.date = dateText(path);
    // The range and the edges, as both kinds of header hold them.
    const auto setRange = [&a](float min, float max, double north, double south, double east,
                               double west) {
        a.minVal = formatSingle(min);
        a.maxVal = formatSingle(max);
        a.minX = formatDouble(west);
        a.maxX = formatDouble(east);
        a.minY = formatDouble(south);
        a.maxY = formatDouble(north);
    };
    if (kind == FileKind::Image) {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return std::nullopt;
        ImageHeader h;
        readHeader(path, h);
        a.fileSize = sizeText(dataPathOf(path));
        setRange(h.min, h.max, h.north, h.south, h.east, h.west);
        a.rows = std::to_string(h.rows);
        a.cols = std::to_string(h.cols);
        a.gridRes = formatSingle(h.gridRes);
        return a;
    }
    VectorFileReader reader(path);
    if (!reader.isOpen()) return std::nullopt;
    const VectorFileHeader& h = reader.header();
    a.fileSize = sizeText(path);
    setRange(h.minValue, h.maxValue, h.north, h.south, h.east, h.west);
    a.rows = a.cols = a.gridRes = "n/a";
    return a;
}

bool saveImageAttributes(const fs::path& headerPath, const ImageAttributeTexts& t) {
    sweepLeftoversBeside(headerPath);
    const struct {
        const std::string* text;
        const char* label;
    } numbers[] = {{&t.minVal, "Minimum Value"}, {&t.maxVal, "Maximum Value"},
                   {&t.minX, "Minimum X"},       {&t.maxX, "Maximum X"},
                   {&t.minY, "Minimum Y"},       {&t.maxY, "Maximum Y"}};
    for (const auto& n : numbers)
        if (!parseNumber(*n.text)) return notNumber(n.label);
    if (refuseRangeBeyondSingle(t.minVal, t.maxVal)) return false;
    const auto whole = [](const std::string& text) -> std::optional<long long> {
        const std::optional<double> v = parseNumber(text);
        if (!v || *v != std::floor(*v) || *v < 1 || *v > kMaxImageDimension) return std::nullopt;
        return static_cast<long long>(*v);
    };
    const auto rows = whole(t.rows), cols = whole(t.cols);
    if (!rows || !cols)
        return refuse(kTitleError, "Rows and Columns must be whole numbers from 1 to 32,767.");
    if (refuseExtent({*parseNumber(t.maxY), *parseNumber(t.minY), *parseNumber(t.maxX),
                      *parseNumber(t.minX), static_cast<double>(*cols), static_cast<double>(*rows)},
                     {"Maximum Y", "Minimum Y", "Maximum X", "Minimum X", "Columns", "Rows"}))
        return false;
    const fs::path data = dataPathOf(headerPath);
    std::error_code ec;
    const unsigned long long held = fs::file_size(data, ec);
    const unsigned long long needed = 4ull * static_cast<unsigned long long>(*rows * *cols);
    if (ec || held != needed)
        return refuse(kTitleError, std::to_string(*rows) + " rows of " + std::to_string(*cols) +
                                       " columns need " + std::to_string(needed) + " bytes, but " +
                                       data.string() + " holds " +
                                       std::to_string(ec ? 0ull : held) +
                                       "; the header was not saved.");
    const float maxValue = static_cast<float>(*parseNumber(t.maxVal));
    const std::string text = "min:\t" + trimmed(t.minVal) + "\r\nmax:\t" + formatSingle(maxValue) +
                             "\r\nnorth:\t" + trimmed(t.maxY) + "\r\nsouth:\t" + trimmed(t.minY) +
                             "\r\neast:\t" + trimmed(t.maxX) + "\r\nwest:\t" + trimmed(t.minX) +
                             "\r\ncols:\t" + trimmed(t.cols) + "\r\nrows:\t" + trimmed(t.rows) +
                             "\r\ndata type:\tfloat\r\n";
    if (!writeTextFileAtomically(headerPath, text))
        return refuse(kTitleError, "The file " + headerPath.string() + " could not be written.");
    return true;
}

bool saveVectorAttributes(const fs::path& vtrPath, const std::string& minText,
                          const std::string& maxText) {
    sweepLeftoversBeside(vtrPath);
    const std::optional<double> lo = parseNumber(minText);
    if (!lo) return notNumber("Minimum Value");
    const std::optional<double> hi = parseNumber(maxText);
    if (!hi) return notNumber("Maximum Value");
    if (refuseRangeBeyondSingle(minText, maxText)) return false;
    {
        VectorFileReader reader(vtrPath);
        if (!reader.isOpen()) return showVectorFileDamaged(vtrPath, 0);
        VectorFeatureRecord record;
        VectorFileReader::Next next;
        while ((next = reader.next(record)) == VectorFileReader::Next::Record) {
        }
        if (next == VectorFileReader::Next::Damaged)
            return showVectorFileDamaged(vtrPath, reader.damagedAt());
    }
    const float range[2] = {static_cast<float>(*lo), static_cast<float>(*hi)};
    std::FILE* f = std::fopen(vtrPath.string().c_str(), "r+b");
    if (!f) return showVectorFileNotWritten(vtrPath);
    const bool written = std::fwrite(range, sizeof(float), 2, f) == 2;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) return showVectorFileNotWritten(vtrPath);
    return true;
}

fs::path fileTargetOf(const std::string& answer, FileKind kind) {
    if (kind == FileKind::Image) return outputHeaderPath(resolveName(answer, ".dep"));
    const std::string s = answer.size() >= 3 ? answer.substr(0, answer.size() - 3) + "vtr" : answer;
    return resolveName(s, "");
}

namespace {

// The moves of a rename or copy: each source file onto its target, less
// those that are already in place (renaming "x.DEP" to "x" keeps its data
// file "x.kuv" where it is).
std::vector<std::pair<fs::path, fs::path>> pairMoves(const std::vector<fs::path>& sources,
                                                     const std::vector<fs::path>& targets) {
    std::vector<std::pair<fs::path, fs::path>> moves;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (i > 0 && !present(sources[i])) continue;
        if (i > 0 && sameFile(sources[i], targets[i])) continue;
        moves.emplace_back(sources[i], targets[i]);
    }
    return moves;
}

// Puts the moves in place as one step together with the rule for headers
// in another letter case: a header that reads the target's data file
// ("x.DEP" beside "x.kuv") goes with the data it describes; it is kept
// aside until every move succeeded and put back on a failure. `source` is
// never one of them.
bool placePair(const std::vector<std::pair<fs::path, fs::path>>& moves, const fs::path& source,
               const fs::path& target, FileKind kind) {
    HeadersAside others;
    if (kind == FileKind::Image && !others.moveAside(target, dataPathOf(target), {source}))
        return false;
    if (!moveAllOrNothing(moves)) return false;  // `others` puts the headers back
    others.drop();
    return true;
}

bool refuseNoStem(const fs::path& target, FileKind kind) {
    if (kind != FileKind::Image || hasImageStem(target)) return false;
    refuse(kTitleError, noImageStemText(target));
    return true;
}

}  // namespace

bool targetInUse(const fs::path& from, const fs::path& to, FileKind kind) {
    if (sameFile(from, to)) return false;
    if (present(to)) return true;
    return kind == FileKind::Image && !otherHeadersOfData(to, dataPathOf(to), {from}).empty();
}

bool renameFilePair(const fs::path& from, const fs::path& to, FileKind kind) {
    sweepLeftoversBeside(from);
    sweepLeftoversBeside(to);
    if (sameFile(from, to)) return true;
    if (refuseNoStem(to, kind)) return false;
    if (placePair(pairMoves(pairOf(from, kind), pairOf(to, kind)), from, to, kind)) return true;
    host().message(
        MessageIcon::None, kTitleError,
        "An error has occurred during renaming; " + from.string() + " was left as it was.");
    return false;
}

bool copyFilePair(const fs::path& from, const fs::path& to, FileKind kind) {
    sweepLeftoversBeside(from);
    sweepLeftoversBeside(to);
    if (sameFile(from, to)) return true;
    if (refuseNoStem(to, kind)) return false;
    const std::vector<fs::path> sources = pairOf(from, kind), targets = pairOf(to, kind);
    // Each copy is made whole under a hidden name beside its target first; a
    // copy that fails partway leaves nothing of itself.
    std::vector<ScratchHold> copies;
    std::vector<std::pair<fs::path, fs::path>> moves;
    bool ok = true;
    for (const auto& [source, target] : pairMoves(sources, targets)) {
        ScratchHold copy =
            holdScratchName(target.parent_path(), "." + target.filename().string(), ".new");
        ok = copyToScratch(source, copy);
        if (!ok) break;
        moves.emplace_back(copy.path(), target);
        copies.push_back(std::move(copy));
    }
    if (ok && placePair(moves, from, to, kind)) return true;
    std::error_code ec;
    for (const auto& m : moves) fs::remove(m.first, ec);
    host().message(MessageIcon::None, kTitleError,
                   "An error has occurred during copying; nothing was changed.");
    return false;
}

bool deleteFilePair(const fs::path& path, FileKind kind) {
    sweepLeftoversBeside(path);
    const auto notDeleted = [&](const fs::path& p) {
        return refuse(kTitleError, p.string() + " could not be deleted.");
    };
    const auto isFolder = [](const fs::path& p) {
        std::error_code ec;
        return fs::symlink_status(p, ec).type() == fs::file_type::directory;
    };
    const auto notAnImage = [&](const fs::path& p) {
        return refuse(kTitleError, p.string() + " is a folder, not " +
                                       (kind == FileKind::Image ? "an image" : "a vector file") +
                                       "; nothing was deleted.");
    };
    // The header that is there: the name itself, or the one file of its
    // stem whose ".dep" ending is in another letter case.
    fs::path header = path;
    if (kind == FileKind::Image && !present(path)) {
        const std::vector<fs::path> headers = headersOfStem(path);
        if (headers.size() != 1) return notDeleted(path);
        header = headers.front();
    }
    if (!present(header)) return notDeleted(path);
    if (isFolder(header)) return notAnImage(header);
    // The header, its data file and every other header that reads that data
    // file go together, or none of them.
    std::vector<fs::path> files{header};
    if (kind == FileKind::Image) {
        const fs::path data = dataPathOf(header);
        if (isFolder(data)) return notAnImage(data);
        if (present(data)) files.push_back(data);
        for (const fs::path& other : otherHeadersOfData(header, data)) files.push_back(other);
    }
    // Each file is moved aside (locked, under a held name) before any is
    // removed, so that a failure can put them all back.
    std::vector<std::pair<fs::path, ScratchHold>> aside;  // file, its place aside
    std::error_code ec;
    for (const fs::path& f : files) {
        ScratchHold place = holdScratchName(f.parent_path(), "." + f.filename().string(), ".del");
        if (!place.empty()) {
            place.lockFileOf(f);
            fs::rename(f, place.path(), ec);
        }
        if (place.empty() || ec) {
            std::error_code ignored;
            for (const auto& [file, kept] : aside) fs::rename(kept.path(), file, ignored);
            return notDeleted(f);
        }
        aside.emplace_back(f, std::move(place));
    }
    for (const auto& moved : aside) fs::remove(moved.second.path(), ec);
    return true;
}

}  // namespace kuv
