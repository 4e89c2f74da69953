#include "settings/InstalledData.h"

#include <system_error>

#include "ProjectInfo.h"

namespace companion {

std::optional<std::filesystem::path> InstalledData::Find(const std::string& name, const std::filesystem::path& program,
                                                         const std::filesystem::path& configured) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Only an absolute program path says where the program is; a relative one would be taken from
    // the current folder.
    const fs::path beside =
        program.is_absolute() ? program.parent_path().parent_path() / "share" / "companion" : fs::path();
    for (const fs::path& folder : {beside, configured}) {
        if (folder.empty()) continue;
        const fs::path file = folder / name;
        if (fs::is_regular_file(file, ec)) return file.lexically_normal();
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> InstalledData::Find(const std::string& name) {
    std::error_code ec;
    // Resolved by the kernel, so a program started through a symbolic link or from PATH finds the
    // folder beside its real location.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return Find(name, ec ? std::filesystem::path() : program, COMPANION_INSTALLED_DATA_DIR);
}

}  // namespace companion
