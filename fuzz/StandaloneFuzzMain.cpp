// Runs a fuzz target's LLVMFuzzerTestOneInput once over every file of the corpus directories (or
// single files) named on the command line, for compilers without libFuzzer. A crash, a sanitizer
// report or a failed check inside the target ends the run with a failure, as under libFuzzer; an
// empty corpus is a failure too, so that a wrong path cannot pass unnoticed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& location) {
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (std::filesystem::is_directory(location, error)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(location, error)) {
            if (entry.is_regular_file()) {
                inputs.push_back(entry.path());
            }
        }
    } else if (std::filesystem::is_regular_file(location, error)) {
        inputs.push_back(location);
    }
    // Sorted, so that a failure names the same input on every machine.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t ran = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("-")) {
            continue;  // libFuzzer options mean nothing to this runner
        }
        for (const auto& input : InputsOf(argument)) {
            std::ifstream file(input, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file.good() && !file.eof()) {
                std::fprintf(stderr, "cannot read %s\n", input.c_str());
                return 1;
            }
            std::fprintf(stderr, "Running: %s\n", input.c_str());
            // A copy with no spare capacity, so that a read past the end is seen by AddressSanitizer.
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            std::vector<std::uint8_t> exact(data, data + bytes.size());
            LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
            ++ran;
        }
    }
    if (ran == 0) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    std::fprintf(stderr, "Executed %zu inputs\n", ran);
    return 0;
}
