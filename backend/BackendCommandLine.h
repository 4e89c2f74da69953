#pragma once
// The command line of companion-backend, read into BackendOptions with CLI11:
//
//   companion-backend --listen 127.0.0.1:8787 --db FILE [--responder builtin|openai]
//                     [--openai-url URL] [--openai-model NAME] ...
//
// Secrets never come from flags (they would show in the process list): the chat server's API key
// comes from COMPANION_OPENAI_API_KEY and the speech key from COMPANION_SPEECH_API_KEY.
//
// Pure apart from the environment lookup it is given; safe from any thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/BackendOptions.h"

namespace companion {

class BackendCommandLine {
public:
    static constexpr const char* OpenAiKeyVariable = "COMPANION_OPENAI_API_KEY";
    static constexpr const char* SpeechKeyVariable = "COMPANION_SPEECH_API_KEY";

    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    struct Result {
        BackendOptions options;
        // Set when the program should end at once: after --help (code 0, text for stdout) or a bad
        // command line (code non-zero, text for stderr).
        std::optional<int> exitCode;
        std::string message;
        // Lines for stderr that do not stop the program.
        std::vector<std::string> warnings;
    };

    // args[0] is the program name.
    static Result Parse(const std::vector<std::string>& args, const Environment& environment);
    static Environment ProcessEnvironment();

    // "HOST:PORT" or "[V6HOST]:PORT"; throws BackendError.
    static void ParseListen(const std::string& text, std::string& host, int& port);
};

}  // namespace companion
