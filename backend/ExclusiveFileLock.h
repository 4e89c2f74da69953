#pragma once
// An advisory exclusive lock (flock) on a file, held for the object's life, so that one process at
// a time owns it. The lock goes with the descriptor: it is released when the object is destroyed,
// and by the kernel when the process dies, even by SIGKILL.
//
// The file is opened read-only and never written. flock locks are independent of the fcntl record
// locks SQLite takes on the same file; closing this descriptor would release those of the whole
// process, though, so the owner destroys the lock only after its database connections are closed.
//
// Thread rules: a plain value; move-only.

#include <filesystem>

namespace companion {

class ExclusiveFileLock {
public:
    ExclusiveFileLock() = default;
    // Takes the lock without waiting. Throws std::system_error when the file cannot be opened or
    // locked; the code is std::errc::resource_unavailable_try_again when another holder has it.
    explicit ExclusiveFileLock(const std::filesystem::path& path);
    ~ExclusiveFileLock();
    ExclusiveFileLock(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock& operator=(ExclusiveFileLock&& other) noexcept;
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace companion
