#pragma once
// InstalledData finds the data files that come with the programs (the sample companion profile, the
// bundled question). They sit in share/companion beside the program's bin/ folder: in the build
// tree, in a `cmake --install --prefix DIR` tree and in an unpacked or installed package alike, so
// the folder is first looked for relative to the running program; then in the folder the build was
// configured to install to (COMPANION_INSTALLED_DATA_DIR, /usr/share/companion for the package),
// for a program copied elsewhere.
//
// Threads: any; no shared state.

#include <filesystem>
#include <optional>
#include <string>

namespace companion {

class InstalledData {
public:
    // The first regular file `name` in <program's folder>/../share/companion, then in `configured`.
    static std::optional<std::filesystem::path> Find(const std::string& name, const std::filesystem::path& program,
                                                     const std::filesystem::path& configured);
    // The same for the running program (/proc/self/exe) and the configured install folder.
    static std::optional<std::filesystem::path> Find(const std::string& name);
};

}  // namespace companion
