#pragma once
// SessionTokenFile: keeps the backend's session token between runs, so that the same anonymous
// player signs in again on the next start. The token is a credential: the file is the player's own
// (mode 0600, in a directory created 0700), it is replaced atomically (a new file written and
// synced beside it, then renamed over it), so a crash leaves either the old token or the new one,
// and neither the token nor the file's content ever reaches a log or an error message.
//
// A file that is missing gives no token; one that is not a plain file, cannot be read or does not
// hold a plausible token gives no token and a warning, and is replaced by the next Save.
//
// Thread rules: one owner at a time (the session, under its lock); the object holds only the path.

#include <filesystem>
#include <optional>
#include <string>

namespace companion {

class SessionTokenFile {
public:
    explicit SessionTokenFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }
    std::optional<std::string> Load() const;
    // Throws std::system_error when the token cannot be stored; the previous file is then untouched.
    void Save(const std::string& token) const;
    // Removes the file; a missing file is not an error.
    void Clear() const;

    // What a stored token may look like: 1 to 1024 visible ASCII characters.
    static bool IsPlausibleToken(const std::string& token);

private:
    std::filesystem::path path_;
};

}  // namespace companion
