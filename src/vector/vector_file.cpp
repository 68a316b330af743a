/*
 * Reads and writes the .vtr format through one-megabyte buffers: a 40-byte header, then records of
 * 8 + 8n bytes for n vertices. The reader checks a record's count against the bytes left before it
 * allocates or reads, and once it has met damage it keeps answering Damaged. The writer reserves
 * the header's place, appends records while it tracks their value range, and fills the header in
 * when finish() commits the file. A caller must therefore end with finish(), and can change the
 * header until then.
 */
#include "vector/vector_file.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/image_header.h"
#include "raster/input_file.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"

namespace kuv {

static_assert(std::endian::native == std::endian::little,
              "vector files are little-endian and read by copying bytes");

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

template <class T>
void putAt(unsigned char* out, std::size_t offset, T value) {
    std::memcpy(out + offset, &value, sizeof value);
}
template <class T>
T getAt(const unsigned char* in, std::size_t offset) {
    T value;
    std::memcpy(&value, in + offset, sizeof value);
    return value;
}

}  // namespace

// The offsets are the format itself: two singles at 0 and 4, four doubles at 8, 16, 24 and 32, 40
// bytes in all. The reader's constructor uses the same offsets, so the two must change together.
void encodeVectorHeader(const VectorFileHeader& h, unsigned char out[kVectorHeaderBytes]) {
    putAt(out, 0, h.minValue);
    putAt(out, 4, h.maxValue);
    putAt(out, 8, h.north);
    putAt(out, 16, h.south);
    putAt(out, 24, h.east);
    putAt(out, 32, h.west);
}

// ---- reader ----

VectorFileReader::VectorFileReader(const std::filesystem::path& path) {
    FilePtr file = openInputFile(path);
    struct stat st {};
    if (!file || ::fstat(::fileno(file.get()), &st) != 0 ||
        static_cast<unsigned long long>(st.st_size) < kVectorHeaderBytes)
        return;
    // readBytes() reads from file_, so ownership passes to the member before the header is read;
    // closing then falls to the failure branch below or to the destructor.
    file_ = file.release();
    size_ = static_cast<std::uint64_t>(st.st_size);
    buffer_.resize(kBufferBytes);
    unsigned char head[kVectorHeaderBytes];
    if (!readBytes(head, sizeof head)) {
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    header_.minValue = getAt<float>(head, 0);
    header_.maxValue = getAt<float>(head, 4);
    header_.north = getAt<double>(head, 8);
    header_.south = getAt<double>(head, 16);
    header_.east = getAt<double>(head, 24);
    header_.west = getAt<double>(head, 32);
    offset_ = kVectorHeaderBytes;
}

VectorFileReader::~VectorFileReader() {
    if (file_) std::fclose(file_);
}

bool VectorFileReader::readBytes(void* to, std::size_t count) {
    auto* out = static_cast<unsigned char*>(to);
    while (count > 0) {
        // Refills once the buffer is used up, so one request may span several refills. False means
        // the data ended part-way, with `to` possibly partly filled.
        if (bufPos_ == bufEnd_) {
            bufPos_ = 0;
            bufEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            if (bufEnd_ == 0) return false;
        }
        const std::size_t n = std::min(count, bufEnd_ - bufPos_);
        std::memcpy(out, buffer_.data() + bufPos_, n);
        bufPos_ += n;
        out += n;
        count -= n;
    }
    return true;
}

VectorFileReader::Next VectorFileReader::next(VectorFeatureRecord& record) {
    if (!file_) return Next::End;
    if (damaged_) return Next::Damaged;
    if (offset_ >= size_) return Next::End;
    const auto damaged = [&] {
        damaged_ = true;
        damagedAt_ = offset_;
        return Next::Damaged;
    };
    const std::uint64_t remaining = size_ - offset_;
    if (remaining < 8) return damaged();
    unsigned char head[8];
    if (!readBytes(head, sizeof head)) return damaged();
    const float count = getAt<float>(head, 0);
    if (!std::isfinite(count) || count < 0.0f || count != std::floor(count)) return damaged();
    const double n = count;
    // The limit is compared as doubles before the cast, so a huge count neither overflows nor
    // forces an allocation. With 30 bytes remaining, (30 - 8) / 8 gives 2, and a count of 3 is
    // damage.
    if (n > static_cast<double>((remaining - 8) / 8)) return damaged();
    const auto vertices = static_cast<std::size_t>(n);
    record.value = getAt<float>(head, 4);
    record.vertices.resize(vertices);
    if (vertices > 0 && !readBytes(record.vertices.data(), vertices * sizeof(VectorVertex)))
        return damaged();
    // Moves on after the whole record was read, so offset_ still names the record's start whenever
    // damaged() stores it.
    offset_ += 8 + 8 * static_cast<std::uint64_t>(vertices);
    return Next::Record;
}

bool showVectorFileDamaged(const std::filesystem::path& path, std::uint64_t offset) {
    host().message(
        MessageIcon::Exclamation, kTitleError,
        "The vector file " + path.string() + " is damaged at byte " + std::to_string(offset) + ".");
    return false;
}

bool showVectorFileNotWritten(const std::filesystem::path& path) {
    host().message(MessageIcon::Exclamation, kTitleError,
                   "The vector file " + path.string() + " could not be written.");
    return false;
}

bool vectorFolderExists(const std::filesystem::path& output) {
    std::error_code ec;
    const std::filesystem::path folder = output.parent_path();
    // A bare name has an empty parent and passes. The error_code overload makes a failed lookup
    // count as no folder instead of throwing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return showVectorFileNotWritten(output);
    return true;
}

// ---- writer ----

static_assert(sizeof(VectorVertex) == 8, "a vertex is two singles");

VectorFileWriter::VectorFileWriter(std::filesystem::path target, const VectorFileHeader& header,
                                   Range range)
    : file_(std::make_unique<AtomicFile>(std::move(target))), header_(header), range_(range) {
    buffer_.resize(kBufferBytes);
    // Room for the header, written with the final range by finish().
    std::memset(buffer_.data(), 0, kVectorHeaderBytes);
    used_ = kVectorHeaderBytes;
}

// Defined here because unique_ptr's deleter needs AtomicFile complete, and vector_file.h only
// declares it.
VectorFileWriter::~VectorFileWriter() = default;

// When the file is not good the buffered bytes are dropped, yet used_ returns to 0 so that callers
// can go on; finish() tests good() before it commits.
void VectorFileWriter::flush() {
    if (used_ > 0 && file_->good())
        file_->stream().write(buffer_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
}

void VectorFileWriter::put(const void* bytes, std::size_t count) {
    // Flushing first keeps the bytes in order, since a block larger than the buffer goes straight
    // to the stream: 200000 vertices are 1600000 bytes against a buffer of 1048576.
    if (used_ + count > buffer_.size()) flush();
    if (count > buffer_.size()) {
        if (file_->good())
            file_->stream().write(static_cast<const char*>(bytes),
                                  static_cast<std::streamsize>(count));
        return;
    }
    std::memcpy(buffer_.data() + used_, bytes, count);
    used_ += count;
}

void VectorFileWriter::track(float value) {
    if (records_ == 0) {
        minSeen_ = maxSeen_ = value;
    } else {
        if (value < minSeen_) minSeen_ = value;
        if (value > maxSeen_) maxSeen_ = value;
    }
    ++records_;
}

void VectorFileWriter::write(float value, const VectorVertex* vertices, std::size_t count) {
    track(value);
    char head[8];
    const float n = static_cast<float>(count);
    std::memcpy(head, &n, 4);
    std::memcpy(head + 4, &value, 4);
    put(head, sizeof head);
    if (count > 0) put(vertices, count * sizeof(VectorVertex));
}

// Lays out the same 16 bytes as write() with one vertex, directly in the buffer: count 1.0, value,
// x, y.
void VectorFileWriter::writePoint(float value, float x, float y) {
    track(value);
    if (used_ + 16 > buffer_.size()) flush();
    char* out = buffer_.data() + used_;
    const float one = 1.0f;
    std::memcpy(out, &one, 4);
    std::memcpy(out + 4, &value, 4);
    std::memcpy(out + 8, &x, 4);
    std::memcpy(out + 12, &y, 4);
    used_ += 16;
}

bool VectorFileWriter::finish() {
    if (finished_) return false;
    finished_ = true;
    // The buffered records must reach the stream before seekp(0), or they would land on top of the
    // header.
    flush();
    VectorFileHeader final = header_;
    if (range_ == Range::FromValues && records_ > 0) {
        final.minValue = minSeen_;
        final.maxValue = maxSeen_;
    }
    unsigned char head[kVectorHeaderBytes];
    encodeVectorHeader(final, head);
    if (!file_->good()) return false;
    std::ofstream& out = file_->stream();
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    if (!file_->good()) return false;
    return file_->commit();
}

bool writeTracedVectorFile(const std::filesystem::path& output, const ImageHeader& header,
                           const std::function<VectorValueRange(VectorFileWriter&)>& trace) {
    VectorFileHeader vh{kRingValue,   -kRingValue, header.north,
                        header.south, header.east, header.west};
    VectorFileWriter writer(output, vh, VectorFileWriter::Range::Fixed);
    const VectorValueRange range = trace(writer);
    vh.minValue = range.min;
    vh.maxValue = range.max;
    // The header is written last, so the range returned by trace can still go in; Range::Fixed
    // keeps finish() from replacing it with the values of the records.
    writer.setHeader(vh);
    if (!writer.finish()) return showVectorFileNotWritten(output);
    return true;
}

}  // namespace kuv
