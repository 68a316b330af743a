#pragma once
// Opening the files the program reads: headers, data files, text inputs,
// palettes, the program folder's own files. Only a regular file is opened.
// A named pipe, a device, a socket or a folder in its place is refused, and
// the refusal never waits: the path is looked at before it is opened, and
// the open itself cannot block (a pipe opened for reading would otherwise
// wait for a writer that never comes).

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A read-only descriptor of the regular file at `path` (closed on exec),
// or -1 with errno set: ENOENT and the like when it cannot be opened,
// EISDIR for a folder, EINVAL for any other file that is not a regular file.
int openInputDescriptor(const std::filesystem::path& path);

// The same as a binary stdio stream; empty when refused.
FilePtr openInputFile(const std::filesystem::path& path);

// The whole file; no value when it is refused or a read fails.
std::optional<std::string> readInputFile(const std::filesystem::path& path);

}  // namespace kuv
