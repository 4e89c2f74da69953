/*
 * Reads, replaces and removes one small file that holds a single token and a newline. Load treats
 * whatever it cannot use as no token, while Save and Clear throw on failure. Save writes and syncs
 * a temporary file beside the target and only then renames it, and both Save and Clear finish by
 * syncing the directory. IsPlausibleToken guards both directions, so Save does not write a token
 * that Load would reject.
 */
#include "adapters/backend_client/SessionTokenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/log/Log.h"

namespace companion {
namespace {

constexpr std::size_t kMaxTokenBytes = 1024;

// Reads errno when called, so a caller that cleans up first has to put the original value back.
[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// Closes a descriptor on every path out.
class FileDescriptor {
public:
    // Takes ownership of the descriptor. A negative one from a failed open is accepted and not
    // closed.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now and reports a failure, which for a written file can mean lost data.
    bool Close() {
        const int fd = fd_;
        // Cleared before closing, so the destructor cannot close the same number again, even after
        // a failed close.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Works from the top down: for /a/b/c with only /a present it creates /a/b, then /a/b/c.
// Directories that exist already keep their mode.
void CreatePrivateDirectories(const std::filesystem::path& directory) {
    if (directory.empty() || std::filesystem::exists(directory)) return;
    CreatePrivateDirectories(directory.parent_path());
    // EEXIST is accepted because another process may create the directory between the check and
    // this call.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno("could not create the session directory");
}

// Makes a rename or removal in the directory last through a power loss. Best effort: failures are
// ignored. A bare file name has an empty parent, hence ".".
void SyncDirectory(const std::filesystem::path& directory) {
    FileDescriptor fd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

}  // namespace

SessionTokenFile::SessionTokenFile(std::filesystem::path path) : path_(std::move(path)) {}

bool SessionTokenFile::IsPlausibleToken(const std::string& token) {
    // Spaces, control characters and non-ASCII bytes fail, whether char is signed or not. No token
    // can thus contain the newline that Save appends and Load strips.
    return !token.empty() && token.size() <= kMaxTokenBytes &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

std::optional<std::string> SessionTokenFile::Load() const {
    // O_NOFOLLOW: a link planted in place of the file is not followed to someone else's file.
    FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        // A missing file is the normal first start and gives no warning.
        if (errno != ENOENT) Log::Warning("The stored session could not be read; signing in as a new player.");
        return std::nullopt;
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        Log::Warning("The stored session is not a plain file; signing in as a new player.");
        return std::nullopt;
    }
    // A file left readable by others (an older run, a copy) is made the player's own again.
    if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) ::fchmod(fd.Get(), 0600);

    std::string content;
    std::vector<char> buffer(kMaxTokenBytes + 2);
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            Log::Warning("The stored session could not be read; signing in as a new player.");
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(buffer.data(), static_cast<std::size_t>(got));
        // The longest token with its newline is 1025 bytes. Beyond that reading stops, so a huge
        // file is not loaded whole: 5000 letters end the loop at 1026 bytes or more and fail the
        // check below.
        if (content.size() > kMaxTokenBytes + 1) break;
    }
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
    if (!IsPlausibleToken(content)) {
        Log::Warning("The stored session is damaged; signing in as a new player.");
        return std::nullopt;
    }
    return content;
}

void SessionTokenFile::Save(const std::string& token) const {
    if (!IsPlausibleToken(token)) throw std::invalid_argument("The session token has an unexpected form.");
    const auto directory = path_.parent_path();
    CreatePrivateDirectories(directory);

    // Placed in the target's directory because rename is atomic only within one filesystem.
    // mkstemp overwrites the X's in this string, which then holds the real name.
    std::string temporary = (directory / (path_.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file with O_EXCL and mode 0600.
    FileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.Get() < 0) ThrowErrno("could not create the session file");
    auto discard = [&] { ::unlink(temporary.c_str()); };

    const std::string content = token + "\n";
    std::size_t written = 0;
    // write may accept only part of the data, so the loop continues from what was taken.
    while (written < content.size()) {
        const ssize_t put = ::write(fd.Get(), content.data() + written, content.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            // unlink in discard may change errno, so the write's own error is kept for the
            // exception.
            const int error = errno;
            discard();
            errno = error;
            ThrowErrno("could not write the session file");
        }
        written += static_cast<std::size_t>(put);
    }
    // The data must be synced and closed without error before the rename, or a crash could leave
    // the final name on an incomplete file.
    if (::fchmod(fd.Get(), 0600) != 0 || ::fsync(fd.Get()) != 0 || !fd.Close()) {
        const int error = errno;
        discard();
        errno = error;
        ThrowErrno("could not write the session file");
    }
    // Until this succeeds the previous token file is untouched, so each earlier failure only has
    // the temporary file to remove.
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        discard();
        errno = error;
        ThrowErrno("could not replace the session file");
    }
    SyncDirectory(directory);
}

void SessionTokenFile::Clear() const {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) ThrowErrno("could not remove the session file");
    SyncDirectory(path_.parent_path());
}

}  // namespace companion
