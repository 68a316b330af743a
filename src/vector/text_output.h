#pragma once
// A text file written line by line through one buffer, every line ending in
// CR LF, under a temporary name renamed into place when finished.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kuv {

class AtomicFile;

class TextFileWriter {
  public:
    explicit TextFileWriter(std::filesystem::path target);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // Appends text to the current line.
    TextFileWriter& operator<<(std::string_view text) {
        buffer_.append(text);
        return *this;
    }
    // Ends the current line with CR LF.
    void endLine();
    // Writes `text` and a line end.
    void line(std::string_view text) {
        buffer_.append(text);
        endLine();
    }
    // Flushes and renames the file into place; true when every byte was written.
    bool finish();

  private:
    void flush();

    std::unique_ptr<AtomicFile> file_;
    std::string buffer_;
};

// "The file <path> could not be written." (exclamation, "An Error Has
// Occurred"); returns false.
bool showTextFileNotWritten(const std::filesystem::path& path);

}  // namespace kuv
