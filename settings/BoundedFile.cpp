#include "settings/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace companion {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string SizeText(std::uintmax_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

[[noreturn]] void CannotRead(int error) {
    throw std::runtime_error(std::string("cannot be read: ") + std::strerror(error));
}

}  // namespace

std::string BoundedFile::Read(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    // Non-blocking, so opening a FIFO with no writer does not wait; the type is checked on the open
    // descriptor, so the file cannot be swapped between the check and the read.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) CannotRead(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) CannotRead(errno);
    if (!S_ISREG(status.st_mode)) throw std::runtime_error("is not a regular file");
    const std::string tooLarge = "is larger than " + SizeText(maxBytes);
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) throw std::runtime_error(tooLarge);

    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            CannotRead(errno);
        }
        if (got == 0) break;
        // The file may grow while it is read.
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) throw std::runtime_error(tooLarge);
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace companion
