#include "adapters/flite/FliteSentences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace companion {
namespace {

TEST(FliteSentencesTest, SplitsAtSentenceStopsAndTheFirstClause) {
    struct Case {
        const char* text;
        std::vector<std::string> sentences;
    };
    const std::vector<Case> table = {
        {"I cannot look out of the window, Ana, but I hope it is sunny! What is it like? Ask me.",
         {"I cannot look out of the window,", "Ana, but I hope it is sunny!", "What is it like?", "Ask me."}},
        // Only the first sentence gives its first clause ahead.
        {"Yes. Well, maybe, who knows.", {"Yes.", "Well, maybe, who knows."}},
        {"no stop at all", {"no stop at all"}},
        {"  Padded.   Twice!  ", {"Padded.", "Twice!"}},
        // Quotes and brackets stay with their sentence; runs of stops are one.
        {"He said \"wow!\" Then (quietly.) we left...   Really?!",
         {"He said \"wow!\"", "Then (quietly.)", "we left...", "Really?!"}},
        {"Wait\xE2\x80\xA6 what?", {"Wait\xE2\x80\xA6", "what?"}},
        // Not stops: titles, initials, common abbreviations, numbers, a stop inside a word.
        {"Mr. Smith met Dr. J. Watson, e.g. at 3.5 km today. Bye.",
         {"Mr. Smith met Dr. J. Watson,", "e.g. at 3.5 km today.", "Bye."}},
        {"www.example.org is up. Ok.", {"www.example.org is up.", "Ok."}},
        // A clause break needs white space after it, and a word before it.
        {"1,000 people: all of them.", {"1,000 people:", "all of them."}},
        {"", {}},
        {" \n\t ", {}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FliteSentences::Split(c.text), c.sentences);
    }
}

}  // namespace
}  // namespace companion
