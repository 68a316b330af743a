#include "io/text_blocks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "io/io_files.h"
#include "raster/input_file.h"
#include "raster/row_strips.h"
#include "raster/strip_reader.h"

namespace kuv::io {

namespace fs = std::filesystem;

namespace {

std::size_t chunkBytes = std::size_t{1} << 20;
std::size_t batchBytes = std::size_t{16} << 20;
bool lineByLine = false;

// The separators of a value text: blanks, TABs and line ends. Every other
// byte belongs to a token; all separators are at most ' '.
inline bool isSeparator(unsigned char c) {
    return c <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}

// What a count of a chunk's bytes finds.
struct ByteCounts {
    std::size_t tokens = 0;    // token bytes after a separator (or first)
    std::size_t lineEnds = 0;  // each LF, and each CR not followed by a LF
};

// Eight bytes at a time: a mask with the high bit of every byte of `w` that
// equals `c` (exact: no carry crosses a byte).
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;
inline std::uint64_t bytesEqual(std::uint64_t w, unsigned char c) {
    const std::uint64_t t = w ^ (kOnes * c);
    return ~(((t & kLow7) + kLow7) | t) & kHigh;
}
// The sum of the eight byte lanes of `a` (each at most 255).
inline std::size_t laneSum(std::uint64_t a) {
    const std::uint64_t m = 0x00ff00ff00ff00ffull;
    const std::uint64_t pairs = (a & m) + ((a >> 8) & m);
    return static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
}

// Counts the bytes of [p, end), which begins after a separator (or at the
// start of the values) and neither begins nor ends between the CR and the LF
// of a pair (a CR last is a line end). Whole words of
// eight bytes (on a little-endian machine: byte i of a word is the i-th
// byte) are counted with masks, lane counts summed after 255 words; the
// rest byte by byte.
ByteCounts countBytes(const unsigned char* p, const unsigned char* end) {
    std::size_t starts = 0, lf = 0, cr = 0, pairs = 0;
    bool prevSeparator = true;
    bool prevCr = false;
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t sepBefore = kHigh;
        std::uint64_t crBefore = 0;
        while (end - p >= 8) {
            const std::size_t words =
                std::min<std::size_t>(static_cast<std::size_t>(end - p) / 8, 255);
            std::uint64_t laneStarts = 0, laneLf = 0, laneCr = 0, lanePairs = 0;
            for (std::size_t k = 0; k < words; ++k, p += 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                const std::uint64_t isLf = bytesEqual(w, '\n'), isCr = bytesEqual(w, '\r');
                const std::uint64_t sep = bytesEqual(w, ' ') | bytesEqual(w, '\t') | isLf | isCr;
                // The masks of each byte's predecessor.
                const std::uint64_t sepPrev = (sep << 8) | (sepBefore >> 56);
                const std::uint64_t crPrev = (isCr << 8) | (crBefore >> 56);
                laneStarts += (~sep & sepPrev) >> 7;
                laneLf += isLf >> 7;
                laneCr += isCr >> 7;
                lanePairs += (isLf & crPrev) >> 7;
                sepBefore = sep;
                crBefore = isCr;
            }
            starts += laneSum(laneStarts);
            lf += laneSum(laneLf);
            cr += laneSum(laneCr);
            pairs += laneSum(lanePairs);
        }
        prevSeparator = (sepBefore >> 63) != 0;
        prevCr = (crBefore >> 63) != 0;
    }
    for (; p < end; ++p) {
        const unsigned char c = *p;
        const bool separator = isSeparator(c);
        starts += !separator && prevSeparator;
        lf += c == '\n';
        cr += c == '\r';
        pairs += c == '\n' && prevCr;
        prevSeparator = separator;
        prevCr = c == '\r';
    }
    ByteCounts counts;
    counts.tokens = starts;
    counts.lineEnds = lf + cr - pairs;
    return counts;
}

// The line ends in [p, end) (countBytes).
std::size_t lineEndsIn(const char* p, const char* end) {
    return countBytes(reinterpret_cast<const unsigned char*>(p),
                      reinterpret_cast<const unsigned char*>(end))
        .lineEnds;
}

// A window [base, base + size) of a file's bytes, read on demand.
class FileWindow {
  public:
    FileWindow(const fs::path& file, unsigned long long fileEnd)
        : file_(openInputFile(file)), fileEnd_(fileEnd) {}
    bool failed() const { return failed_; }
    // Makes the window [from, to) (to at most the end of the file).
    bool load(unsigned long long from, unsigned long long to) {
        base_ = from;
        size_ = 0;
        return extend(to);
    }
    // Reads on to `to`.
    bool extend(unsigned long long to) {
        to = std::min(to, fileEnd_);
        const unsigned long long have = base_ + size_;
        if (to <= have || failed_) return !failed_;
        const std::size_t size = static_cast<std::size_t>(to - base_);
        if (size > capacity_) {
            // Grown by half again at least, the bytes held kept.
            const std::size_t capacity = std::max(size, capacity_ + capacity_ / 2);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        const bool read = file_ && detail::preadAll(::fileno(file_.get()), data_.get() + size_,
                                                    static_cast<std::size_t>(to - have),
                                                    static_cast<long long>(have));
        size_ = size;
        if (!read) failed_ = true;
        return !failed_;
    }
    // The byte at file position `pos`, reading further when it lies beyond.
    char at(unsigned long long pos) {
        if (pos >= base_ + size_) extend(std::max(pos + 1, base_ + size_ + (std::size_t{1} << 16)));
        return failed_ ? '\0' : data_[static_cast<std::size_t>(pos - base_)];
    }
    const char* ptr(unsigned long long pos) const {
        return data_.get() + static_cast<std::size_t>(pos - base_);
    }
    unsigned long long fileEnd() const { return fileEnd_; }

  private:
    FilePtr file_;
    unsigned long long fileEnd_;
    unsigned long long base_ = 0;
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool failed_ = false;
};

// The first place at or after `x` where a chunk may begin: just after a
// separator that is not the CR of a CR LF pair, or the end of the file.
// Every chunk finds the same place for the same `x`, so neighbours meet.
unsigned long long splitAt(FileWindow& w, unsigned long long x) {
    for (unsigned long long p = x;; ++p) {
        if (p >= w.fileEnd() || w.failed()) return std::min(p, w.fileEnd());
        const char before = w.at(p - 1);
        if (!isSeparator(static_cast<unsigned char>(before))) continue;
        if (before == '\r' && w.at(p) == '\n') continue;
        return p;
    }
}

struct Chunk {
    unsigned long long start = 0, end = 0;  // the bytes of its tokens
    std::size_t tokens = 0;
    std::size_t lineEnds = 0;
    std::size_t firstCell = 0;
    std::size_t firstLine = 0;
    std::size_t badLine = 0;
    bool readFailed = false;
};

// Counts the tokens and line ends of chunk k of `chunks`, whose nominal
// bytes begin at `first` + k × `step`.
void countChunk(FileWindow& w, std::vector<Chunk>& chunks, std::size_t k, unsigned long long first,
                unsigned long long step) {
    Chunk& ch = chunks[k];
    const unsigned long long end = w.fileEnd();
    const unsigned long long lo = first + k * step;
    const unsigned long long hi = std::min(end, lo + step);
    w.load(k == 0 ? lo : lo - 1, std::min(end, hi + 64));
    ch.start = k == 0 ? lo : splitAt(w, lo);
    ch.end = k + 1 == chunks.size() ? end : splitAt(w, hi);
    if (w.failed()) {
        ch.readFailed = true;
        return;
    }
    if (ch.end <= ch.start) {
        ch.end = ch.start;
        return;
    }
    w.extend(ch.end);
    if (w.failed()) {
        ch.readFailed = true;
        return;
    }
    const ByteCounts counts = countBytes(reinterpret_cast<const unsigned char*>(w.ptr(ch.start)),
                                         reinterpret_cast<const unsigned char*>(w.ptr(ch.end)));
    ch.tokens = counts.tokens;
    ch.lineEnds = counts.lineEnds;
}

// Parses the tokens of a counted chunk into its cells; stops at the first
// token that is no value and records its line.
void parseChunk(FileWindow& w, Chunk& ch, float* cells, std::size_t capacity,
                const CellTextRules* rules) {
    if (ch.end == ch.start) return;
    if (!w.load(ch.start, ch.end)) {
        ch.readFailed = true;
        return;
    }
    const char* begin = w.ptr(ch.start);
    const char* p = begin;
    const char* e = w.ptr(ch.end);
    std::size_t cell = ch.firstCell;
    while (true) {
        while (p < e && isSeparator(static_cast<unsigned char>(*p))) ++p;
        if (p == e) return;
        const char* t = p;
        const std::optional<float> v = cellAt(t, e, p, rules);
        if (!v) {
            ch.badLine = ch.firstLine + lineEndsIn(begin, t);
            return;
        }
        if (cell < capacity) cells[cell] = *v;
        ++cell;
    }
}

}  // namespace

std::size_t textChunkBytes() {
    return chunkBytes;
}
std::size_t textBatchBytes() {
    return batchBytes;
}

ScopedTextBlockBytes::ScopedTextBlockBytes(std::size_t chunk, std::size_t batch)
    : savedChunk_(chunkBytes), savedBatch_(batchBytes) {
    chunkBytes = std::max<std::size_t>(1, chunk);
    batchBytes = std::max<std::size_t>(1, batch);
}

ScopedTextBlockBytes::~ScopedTextBlockBytes() {
    chunkBytes = savedChunk_;
    batchBytes = savedBatch_;
}

bool lineByLineText() {
    return lineByLine;
}

ScopedLineByLineText::ScopedLineByLineText() : saved_(lineByLine) {
    lineByLine = true;
}

ScopedLineByLineText::~ScopedLineByLineText() {
    lineByLine = saved_;
}

GridTextScan readGridText(const fs::path& file, unsigned long long offset, bool lfPending,
                          std::size_t firstLine, float* cells, std::size_t capacity,
                          std::size_t firstCell, const CellTextRules* rules,
                          const std::function<void(std::size_t)>& progress) {
    GridTextScan scan;
    scan.count = firstCell;
    std::error_code ec;
    const unsigned long long fileEnd = fs::file_size(file, ec);
    if (ec) {
        scan.readFailed = true;
        return scan;
    }
    if (lfPending && offset < fileEnd) {
        FileWindow w(file, fileEnd);
        if (w.at(offset) == '\n') ++offset;
        if (w.failed()) {
            scan.readFailed = true;
            return scan;
        }
    }
    if (offset >= fileEnd) return scan;

    const unsigned long long step = textChunkBytes();
    const std::size_t count = static_cast<std::size_t>((fileEnd - offset + step - 1) / step);
    std::vector<Chunk> chunks(count);
    speed::forEachStrip(static_cast<long long>(count), 1, [&](long long a, long long b) {
        FileWindow w(file, fileEnd);
        for (long long k = a; k < b; ++k)
            countChunk(w, chunks, static_cast<std::size_t>(k), offset, step);
    });

    // Each chunk's first cell and line; chunks from the first one that could
    // not be read on are not parsed.
    std::size_t readable = count;
    std::size_t cell = firstCell, line = firstLine;
    for (std::size_t k = 0; k < count; ++k) {
        if (chunks[k].readFailed) {
            readable = k;
            break;
        }
        chunks[k].firstCell = cell;
        chunks[k].firstLine = line;
        cell += chunks[k].tokens;
        line += chunks[k].lineEnds;
    }

    // A chunk after one that met a bad token need not be parsed: the first
    // bad token decides.
    std::atomic<std::size_t> firstBad{readable};
    std::atomic<std::size_t> valuesDone{firstCell};
    const std::thread::id caller = std::this_thread::get_id();
    speed::forEachStrip(static_cast<long long>(readable), 1, [&](long long a, long long b) {
        FileWindow w(file, fileEnd);
        for (long long k = a; k < b; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            if (i > firstBad.load(std::memory_order_relaxed)) return;
            Chunk& ch = chunks[i];
            parseChunk(w, ch, cells, capacity, rules);
            if (ch.badLine != 0 || ch.readFailed) {
                std::size_t seen = firstBad.load();
                while (i < seen && !firstBad.compare_exchange_weak(seen, i)) {
                }
                return;
            }
            const std::size_t done = valuesDone.fetch_add(ch.tokens) + ch.tokens;
            if (progress && std::this_thread::get_id() == caller) progress(done);
        }
    });

    for (std::size_t k = 0; k < readable; ++k) {
        if (chunks[k].badLine != 0) {
            scan.badLine = chunks[k].badLine;
            return scan;
        }
        if (chunks[k].readFailed) {
            scan.readFailed = true;
            return scan;
        }
    }
    if (readable < count) {
        scan.readFailed = true;
        return scan;
    }
    scan.count = cell;
    if (progress) progress(cell);
    return scan;
}

void writeRowsInOrder(TextFileOut& out, int rows,
                      const std::function<void(std::string&, int)>& appendRow) {
    if (lineByLineText()) {
        for (int r = 0; r < rows; ++r) {
            appendRow(out.buffer(), r);
            out.flushIfLarge();
            rowProgress(r + 1, rows);
        }
        return;
    }
    out.flush();
    // A batch is formatted in `items` buffers of rowsPerItem rows each; the
    // previous batch is written in order meanwhile, as one more item.
    const int items = std::max(1, 4 * speed::threadCount() - 1);
    std::vector<std::string> formatting(static_cast<std::size_t>(items));
    std::vector<std::string> writing(static_cast<std::size_t>(items));
    int toWrite = 0;  // buffers of `writing` that hold a batch
    int done = 0;     // rows formatted
    int rowsPerItem = 1;
    while (done < rows || toWrite > 0) {
        const int batchRows = std::min(rows - done, items * rowsPerItem);
        const int batchItems = (batchRows + rowsPerItem - 1) / rowsPerItem;
        const int first = done;
        speed::forEachStrip(batchItems + 1, 1, [&](long long a, long long b) {
            for (long long i = a; i < b; ++i) {
                if (i == 0) {
                    for (int k = 0; k < toWrite; ++k) out.write(writing[static_cast<size_t>(k)]);
                    continue;
                }
                // Appended to on this thread's stack, not in the vector, where
                // neighbouring buffers share cache lines.
                std::string text;
                text.swap(formatting[static_cast<std::size_t>(i - 1)]);
                text.clear();
                const int r0 = first + static_cast<int>(i - 1) * rowsPerItem;
                const int r1 = std::min(first + batchRows, r0 + rowsPerItem);
                for (int r = r0; r < r1; ++r) appendRow(text, r);
                text.swap(formatting[static_cast<std::size_t>(i - 1)]);
            }
        });
        std::size_t bytes = 0;
        for (int k = 0; k < batchItems; ++k)
            bytes += formatting[static_cast<std::size_t>(k)].size();
        formatting.swap(writing);
        toWrite = batchItems;
        done += batchRows;
        if (batchRows > 0) {
            rowProgress(done, rows);
            // Rows of about a batch's bytes in the next batch.
            const double rowBytes = std::max(1.0, static_cast<double>(bytes) / batchRows);
            const double perItem = static_cast<double>(textBatchBytes()) / items / rowBytes;
            rowsPerItem = static_cast<int>(std::clamp(perItem, 1.0, 1e6));
        }
    }
}

}  // namespace kuv::io
