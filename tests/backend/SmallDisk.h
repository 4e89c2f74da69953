#pragma once
// A real, small filesystem for a test: a tmpfs of a given size mounted on a temporary folder, so a
// program writing there meets a full disk exactly as it would on a real one (ENOSPC from write,
// whichever process filled it). Mounting needs root (or CAP_SYS_ADMIN); Mounted() says whether it
// worked, and the test skips when it did not. Unmounted by the destructor.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace companion::testing {

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& where, std::size_t bytes) : path_(where) {
        std::filesystem::create_directories(path_);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            error_ = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    const std::filesystem::path& Path() const { return path_; }

    std::uintmax_t FreeBytes() const {
        struct statvfs stats {};
        ::statvfs(path_.c_str(), &stats);
        return static_cast<std::uintmax_t>(stats.f_bavail) * stats.f_frsize;
    }

    // Writes a file of up to `bytes` (all that fits when the disk fills first) and returns how many
    // bytes it holds.
    std::uintmax_t Fill(const std::string& name, std::uintmax_t bytes = UINTMAX_MAX) const {
        const int fd = ::open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            return 0;
        }
        const std::vector<char> block(4096, 'f');
        std::uintmax_t written = 0;
        while (written < bytes) {
            const auto chunk = static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), bytes - written));
            const ssize_t got = ::write(fd, block.data(), chunk);
            if (got <= 0) {
                break;
            }
            written += static_cast<std::uintmax_t>(got);
        }
        ::close(fd);
        return written;
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace companion::testing
