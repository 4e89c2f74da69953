#pragma once
// Runs the sox command-line tool as an outside oracle for audio tests: it writes WAV files and reads
// them back as raw 32-bit integers, so the app's decoder can be compared with another program's
// reading of the same file. sox is started directly (no shell), with arguments the tests choose.
// Each SoxOracle owns a fresh temporary directory, removed with it. One thread at a time.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace companion::test {

class SoxOracle {
public:
    SoxOracle();
    ~SoxOracle();
    SoxOracle(const SoxOracle&) = delete;
    SoxOracle& operator=(const SoxOracle&) = delete;

    // Runs sox with the arguments; false when it cannot start or exits with an error.
    static bool Run(const std::vector<std::string>& arguments);

    std::filesystem::path Path(const std::string& fileName) const { return directory_ / fileName; }
    static std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
    // sox's own reading of a file: every sample as a signed 32-bit integer, full scale at 2^31.
    std::vector<std::int32_t> ReadAsInt32(const std::filesystem::path& wav);

private:
    std::filesystem::path directory_;
};

}  // namespace companion::test
