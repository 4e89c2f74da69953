#pragma once
// Reads the text of a picture with tesseract (Debian's tesseract-ocr), for tests that check what a
// person would read on the screen. The path is one the test made itself.

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace companion::test {

inline std::string ReadText(const std::filesystem::path& png, const std::string& language = "eng") {
    // One thread: tesseract's OpenMP threads crawl when tests run side by side.
    const std::string command =
        "OMP_THREAD_LIMIT=1 tesseract '" + png.string() + "' stdout -l " + language + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t read = 0;
        while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), read);
        ::pclose(pipe);
    }
    return text;
}

}  // namespace companion::test
