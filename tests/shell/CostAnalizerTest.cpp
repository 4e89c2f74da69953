// The cost log over real turns: the whole spoken turn with test doubles (the real SpeechToText and
// OpenAI raise the two events, on the main thread and on the chat call's worker thread).

#include "shell/CostAnalizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "conversation/ChatResponse.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/text/TextFormat.h"
#include "tests/conversation/TurnScene.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using turn_test::TurnScene;

// Builds the chat reply body as JSON. The feeling is fixed because the tests vary just the two
// values the cost log is checked for: the text, whose length is counted, and the token total.
std::string Answer(const std::string& content, std::int32_t totalTokens) {
    ChatResponse response;
    response.content = content;
    response.feeling = "Happy";
    response.usage.total_tokens = totalTokens;
    return Json::Write(response);
}

// Keeps the component's own lines by their prefix, so lines from the rest of the turn cannot
// disturb the comparison. The log order is preserved, which the ordered matchers below rely on.
// The part is matched anywhere in the line, so one metric name picks up both its Last and its Avg
// lines.
std::vector<std::string> LinesWith(const LogCapture& log, const std::string& part) {
    std::vector<std::string> lines;
    for (const std::string& line : log.AppLines()) {
        if (line.starts_with("CostAnalizer ") && line.find(part) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// Runs a CostAnalizer inside the full turn scene and records the reported speech times beside it
// as the expected values. Member order matters: log comes before the scene and so outlives it, and
// reported comes last, so the subscription ends before the mutex and the vector its callback uses
// are destroyed.
class CostAnalizerTest : public ::testing::Test {
protected:
    CostAnalizerTest() {
        costs = &s.scene.CreateObject("CostAnalizer").AddComponent<CostAnalizer>();
        costs->SpeechToText = s.speechToText;
        costs->OpenAI = s.openAi;
        // A second listener on the same event gives the test its own list to compare with the
        // component's. The float widens to double without loss, so the two lists can be compared
        // for exact equality.
        reported = s.speechToText->OnVoiceConvertedToTextEvent.Subscribe([this](float seconds) {
            std::lock_guard lock(mutex);
            durations.push_back(seconds);
        });
        s.Ready();
    }
    // Plays one complete question and answer. The reply is queued before the press so that it is
    // already there when the chat call is made.
    void AnsweredTurn(const std::string& question, const std::string& answer) {
        s.chatHttp.EnqueueAnswer(200, answer);
        // Read before the press, because the counter keeps growing over the turns of one test:
        // waiting for before + 1 waits for this turn and not for an earlier one.
        const int before = s.dialogProcessedEvents.load();
        s.PressAndStartListening();
        s.Run(0.5);
        s.SaySentence(question);
        ASSERT_TRUE(s.WaitForTurnsOver(before + 1));
        s.Run(0.5);  // the physics step after the stop reports the speech time
    }
    // Returns a copy taken under the lock, so the caller can walk it while the callback may still
    // append.
    std::vector<double> Durations() {
        std::lock_guard lock(mutex);
        return durations;
    }

    LogCapture log;
    TurnScene s;
    CostAnalizer* costs = nullptr;
    std::mutex mutex;
    std::vector<double> durations;  // guarded by mutex
    Subscription reported;
};

TEST_F(CostAnalizerTest, ThreeTurnsLogTheLastValuesAndRunningAverages) {
    AnsweredTurn("how are you", Answer("Fine, thanks.", 100));
    AnsweredTurn("tell me a joke", Answer("¡Hola, Ana! 😀", 200));
    AnsweredTurn("good night", Answer("Sleep well, Ana.", 300));

    EXPECT_THAT(costs->GetOpenAiTotalTokens(), ElementsAre(100, 200, 300));
    // UTF-16 code units: the emoji is two of them.
    EXPECT_THAT(costs->GetTextToSpeachCharacters(), ElementsAre(13, 14, 16));
    // Each average covers the turns so far: 100 / 1 = 100, then 300 / 2 = 150, then 600 / 3 = 200.
    EXPECT_THAT(LinesWith(log, "OpenAiTotalTokens"),
                ElementsAre("CostAnalizer 1: Last OpenAiTotalTokens:100", "CostAnalizer 1: Avg OpenAiTotalTokens:100",
                            "CostAnalizer 2: Last OpenAiTotalTokens:200", "CostAnalizer 2: Avg OpenAiTotalTokens:150",
                            "CostAnalizer 3: Last OpenAiTotalTokens:300", "CostAnalizer 3: Avg OpenAiTotalTokens:200"));
    // The same running average over text lengths: 27 / 2 = 13.5 and 43 / 3 = 14.333333333333334,
    // so the average is logged as a fraction and not cut to a whole number.
    EXPECT_THAT(
        LinesWith(log, "TextToSpeachCharacters"),
        ElementsAre("CostAnalizer 1: Last TextToSpeachCharacters:13", "CostAnalizer 1: Avg TextToSpeachCharacters:13",
                    "CostAnalizer 2: Last TextToSpeachCharacters:14", "CostAnalizer 2: Avg TextToSpeachCharacters:13.5",
                    "CostAnalizer 3: Last TextToSpeachCharacters:16",
                    "CostAnalizer 3: Avg TextToSpeachCharacters:14.333333333333334"));
    const auto lines = log.AppLines();
    // Looks up the last token line of turn 1 to check that the character lines of the same answer
    // follow it directly, with no other application line between.
    const auto tokens = std::find(lines.begin(), lines.end(), "CostAnalizer 1: Avg OpenAiTotalTokens:100");
    ASSERT_NE(tokens, lines.end());
    EXPECT_EQ(*std::next(tokens), "CostAnalizer 1: Last TextToSpeachCharacters:13") << "one answer's lines in order";

    // The speech time of each press, as the recognizer reported it.
    const std::vector<double> heard = Durations();
    // Fatal on a mismatch, since the lines below index into the list.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_GT(heard[0], 0.0);
    EXPECT_EQ(costs->GetSpechToTextTime(), heard);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        // Recomputes the average over the first i + 1 values; for i = 1 that is (heard[0] +
        // heard[1]) / 2. The result is compared as text, so it has to agree to the last printed
        // digit.
        const double average =
            std::accumulate(heard.begin(), heard.begin() + static_cast<long>(i) + 1, 0.0) / static_cast<double>(i + 1);
        // The number in the log line counts from 1, hence i + 1.
        expected.push_back(TextFormat::Format("CostAnalizer {0}: Last SpechToTextTime:{1}", i + 1, heard[i]));
        expected.push_back(TextFormat::Format("CostAnalizer {0}: Avg SpechToTextTime:{1}", i + 1, average));
    }
    EXPECT_THAT(LinesWith(log, "SpechToTextTime"), ElementsAreArray(expected));
}

TEST_F(CostAnalizerTest, EmptyAnswerAddsNoTokensAndAPressWithoutSpeechStillCounts) {
    AnsweredTurn("hello", Answer("", 50));
    EXPECT_THAT(costs->GetOpenAiTotalTokens(), IsEmpty()) << "an empty answer raises no answer event";
    EXPECT_THAT(LinesWith(log, "OpenAiTotalTokens"), IsEmpty());

    // The second turn is a press released without a sentence. No chat answer is queued for it.
    const int before = s.dialogProcessedEvents.load();
    s.PressAndStartListening();
    s.Run(0.5);
    s.PointerUp();
    ASSERT_TRUE(s.WaitForTurnsOver(before + 1));
    s.Run(0.5);
    const auto times = costs->GetSpechToTextTime();
    // Two entries: the turn with the empty answer added its speech time as well, although it added
    // no tokens.
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[1], 0.0);
    const auto lines = LinesWith(log, "SpechToTextTime");
    // Two lines per press, so indexes 2 and 3 belong to the second one.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "CostAnalizer 2: Last SpechToTextTime:0");
    // The silent press adds 0 to the sum but 1 to the count, so the average is halved: (times[0] +
    // 0) / 2.
    EXPECT_EQ(lines[3], TextFormat::Format("CostAnalizer 2: Avg SpechToTextTime:{0}", times[0] / 2.0));
}

}  // namespace
}  // namespace companion
