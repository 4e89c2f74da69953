#pragma once
// Makes recordings of spoken English for the recognition tests: the espeak-ng program speaks a
// sentence into a WAV file (22050 Hz, 16-bit mono), and sox, an outside oracle, turns it into the
// recognizer's PCM. The programs are started directly, without a shell, with arguments the tests
// choose. The sentences are ones pocketsphinx's en-us model recognises from
// espeak-ng's voice; a recognizer that does not is broken.
// One thread at a time.

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace companion::test {

// A sentence and words of it that a working recognizer finds in espeak-ng's reading of it.
struct SpokenSentence {
    std::string text;
    std::vector<std::string> expectedWords;
};

inline const SpokenSentence WeatherQuestion{"what is the weather like today", {"what", "weather", "like"}};
inline const SpokenSentence Greeting{"hello world", {"hello", "world"}};

// Runs a program found on the PATH with the arguments; false when it cannot start or fails.
inline bool RunProgram(std::vector<std::string> owned) {
    std::vector<char*> argv;
    for (auto& argument : owned) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv.front(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// espeak-ng speaks the text into a WAV file.
inline bool SpeakToWav(const std::string& text, const std::filesystem::path& wav) {
    return RunProgram({"espeak-ng", "-v", "en-us", "-s", "150", "-w", wav.string(), "--", text}) &&
           std::filesystem::exists(wav);
}

// sox converts a WAV file to what the recognizer reads: 16 kHz 16-bit signed little-endian mono
// PCM, without a header. Empty when sox fails.
inline std::vector<std::uint8_t> ToRecognizerPcm(const std::filesystem::path& wav) {
    const std::filesystem::path raw = wav.string() + ".raw";
    if (!RunProgram({"sox", wav.string(), "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-L", "-t",
                     "raw", raw.string()})) {
        return {};
    }
    std::ifstream in(raw, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The words of a recognised text, split at spaces.
inline std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace companion::test
