/*
 * Runs the external sox program as an independent reference for reading WAV files. A file is
 * converted to headerless 32-bit samples, which are then read back and assembled into integers.
 * Output goes to a temporary directory that lives as long as the object.
 */
#include "tests/speech/SoxOracle.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace companion::test {

SoxOracle::SoxOracle() {
    std::string pattern = (std::filesystem::temp_directory_path() / "companion-sox-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards the string holds the real
    // directory name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    directory_ = pattern;
}

SoxOracle::~SoxOracle() {
    std::error_code ignored;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::filesystem::remove_all(directory_, ignored);
}

bool SoxOracle::Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> owned{"sox"};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers refer into `owned`, which must not change from here until the child is
    // spawned.
    for (auto& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "sox", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    // False covers a child ended by a signal as well as a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::uint8_t> SoxOracle::ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::int32_t> SoxOracle::ReadAsInt32(const std::filesystem::path& wav) {
    const auto raw = Path(wav.stem().string() + ".s32");
    // -D turns off dithering, which would add random noise to the samples.
    if (!Run({"-D", wav.string(), "-t", "raw", "-e", "signed-integer", "-b", "32", "-L", raw.string()})) {
        throw std::runtime_error("sox could not read " + wav.string());
    }
    const auto bytes = ReadFile(raw);
    // Integer division drops a trailing group of fewer than 4 bytes.
    std::vector<std::int32_t> samples(bytes.size() / 4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Built from unsigned bytes, lowest first, whatever the host's byte order: 00 00 00 80
        // becomes 0x80000000, which is -2147483648 once signed.
        const std::uint32_t value =
            static_cast<std::uint32_t>(bytes[4 * i]) | (static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8) |
            (static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16) | (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24);
        samples[i] = static_cast<std::int32_t>(value);
    }
    return samples;
}

}  // namespace companion::test
