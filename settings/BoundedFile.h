#pragma once
// BoundedFile reads a small input file whole: a regular file of at most a given size. The app's
// profile and settings files come from the command line, so "/dev/zero", a FIFO or a huge file must
// end in a clear refusal rather than in running out of memory or blocking.
//
// Read throws std::runtime_error with the problem ("is not a regular file", "is larger than ...",
// "cannot be read: <reason>"); the caller puts the file's role in front of it.
//
// Threads: any; no shared state.

#include <cstdint>
#include <filesystem>
#include <string>

namespace companion {

class BoundedFile {
public:
    // The largest profile or settings file the app reads; both are a few hundred bytes.
    static constexpr std::uintmax_t kInputFileLimit = 1024 * 1024;

    static std::string Read(const std::filesystem::path& path, std::uintmax_t maxBytes);
};

}  // namespace companion
