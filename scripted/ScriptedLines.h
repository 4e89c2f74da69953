#pragma once
// The fixed catalogue of lines the companion says on its own, without asking the backend: a
// first-meeting line, a greeting for later starts, a prompt after a short silence and prompts
// after long silences, each with one list per app language. The lists are sets of their own; they
// do not correspond line by line across languages.
//
// Each Get... call picks one line of the list for the language ("Română" the Romanian list,
// "Español" the Spanish one, anything else, an absent language included, the English one), drawn
// uniformly with the one generator all four share. Nothing remembers earlier picks, so a line may
// come twice in a row.
//
// The lists are constant class-wide data. Threads: any; the shared generator is guarded.

#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace companion {

class ScriptedLines {
public:
    ScriptedLines() = delete;

    static const std::vector<std::string> niceToMeetYouLines;
    static const std::vector<std::string> niceToMeetYouLines_Es;
    static const std::vector<std::string> niceToMeetYouLines_Ro;
    static const std::vector<std::string> greetingsLines;
    static const std::vector<std::string> greetingsLines_Es;
    static const std::vector<std::string> greetingsLines_Ro;
    static const std::vector<std::string> areYouStilThereLines;
    static const std::vector<std::string> areYouStilThereLines_Es;
    static const std::vector<std::string> areYouStilThereLines_Ro;
    static const std::vector<std::string> longPauseLines;
    static const std::vector<std::string> longPauseLines_Es;
    static const std::vector<std::string> longPauseLines_Ro;

    // The language is the profile's Language, the name of a Languages value.
    static std::string GetNiceToMeetYouLine(const std::optional<std::string>& language);
    static std::string GetGreetingsLine(const std::optional<std::string>& language);
    static std::string GetAreYouStilThere(const std::optional<std::string>& language);
    static std::string GetLongPauseLine(const std::optional<std::string>& language);

    // The list a lookup draws from, by language: English, Spanish, Romanian.
    static const std::vector<std::string>& ListFor(const std::optional<std::string>& language,
                                                   const std::vector<std::string>& english,
                                                   const std::vector<std::string>& spanish,
                                                   const std::vector<std::string>& romanian);

private:
    static std::string PickOne(const std::vector<std::string>& lines);

    // Default-seeded; shared by all lookups.
    static std::mt19937 _randomGen;  // guarded by randomMutex_
    static std::mutex randomMutex_;
};

}  // namespace companion
