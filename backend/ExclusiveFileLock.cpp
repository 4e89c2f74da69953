/*
 * Takes a non-blocking flock on a freshly opened file and keeps the descriptor, with -1 for no
 * lock; a move passes it on, so one object closes it.
 */
#include "backend/ExclusiveFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace companion {

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Read before close, which may overwrite errno.
        const int error = errno == EWOULDBLOCK ? static_cast<int>(std::errc::resource_unavailable_try_again) : errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "cannot lock " + path.string());
    }
    // Stored only on success: a throwing constructor runs no destructor, so the failure path
    // closes fd itself.
    fd_ = fd;
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (fd_ >= 0) ::close(fd_);
}

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept {
    if (this != &other) {
        // Assigning over a held lock releases it first.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace companion
