/*
 * Gathers text in memory and hands it to a temporary file in large blocks, so a failed write
 * surfaces only in finish(), which decides whether the target is replaced.
 */
#include "vector/text_output.h"

#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/message_texts.h"

namespace kuv {

namespace {
constexpr std::size_t kFlushBytes = 1 << 20;
}

TextFileWriter::TextFileWriter(std::filesystem::path target)
    : file_(std::make_unique<AtomicFile>(std::move(target))) {
    // The spare 4096 bytes take the line that crosses the limit, since only endLine() tests the
    // size.
    buffer_.reserve(kFlushBytes + 4096);
}

TextFileWriter::~TextFileWriter() = default;

void TextFileWriter::flush() {
    // After a failure the text is dropped, keeping the buffer bounded.
    if (!buffer_.empty() && file_->good())
        file_->stream().write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
}

void TextFileWriter::endLine() {
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushBytes) flush();
}

bool TextFileWriter::finish() {
    flush();
    if (!file_->good()) return false;
    return file_->commit();
}

bool showTextFileNotWritten(const std::filesystem::path& path) {
    host().message(MessageIcon::Exclamation, kTitleError,
                   "The file " + path.string() + " could not be written.");
    return false;
}

}  // namespace kuv
