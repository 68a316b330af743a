#include "raster/input_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kuv {

namespace {

// errno for a file that exists but is no regular file.
int notRegularError(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

int openInputDescriptor(const std::filesystem::path& path) {
    // A look first, so that a device is never opened at all; then an open
    // that cannot wait, and a second look at what was opened, in case the
    // name was replaced in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = notRegularError(st);
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : notRegularError(st);
        ::close(fd);
        errno = error;
        return -1;
    }
    // Reads of the regular file block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

FilePtr openInputFile(const std::filesystem::path& path) {
    const int fd = openInputDescriptor(path);
    if (fd < 0) return nullptr;
    FilePtr file(::fdopen(fd, "rb"));
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

std::optional<std::string> readInputFile(const std::filesystem::path& path) {
    const FilePtr file = openInputFile(path);
    if (!file) return std::nullopt;
    std::string text;
    struct stat st {};
    if (::fstat(::fileno(file.get()), &st) == 0 && st.st_size > 0)
        text.reserve(static_cast<std::size_t>(st.st_size));
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;)
        text.append(block, got);
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}

}  // namespace kuv
