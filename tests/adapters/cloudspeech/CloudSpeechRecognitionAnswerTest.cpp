/*
 * Feeds JSON bodies straight to the answer reader, with no recognizer, audio or network between.
 * One test walks a table of bodies and compares the reason and text read, or asks for a problem
 * message where the body is refused; the other checks what that message quotes from the body.
 */
#include "adapters/cloudspeech/CloudSpeechRecognitionAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace companion {
namespace {

// The shapes the reader decides between that a press does not show apart: which text counts, the
// edge of the text's bound, and what no match is.
TEST(CloudSpeechRecognitionAnswerTest, ReadsTheFirstWellTypedTextWithinItsBoundAndRefusesTheRest) {
    // Exactly at the bound, so it is accepted; the case that appends one b is a single byte over
    // and is refused.
    const std::string longest(CloudSpeechRecognitionAnswer::MaxTextBytes, 'a');
    // Where answer is false, reason and text are not compared, so those cases leave them as {}.
    struct Case {
        std::string body;
        bool answer;
        ResultReason reason;
        std::string text;
    };
    // A mistyped NBest or Display falls back to DisplayText: Display 5 beside "simple" reads as
    // "simple", but with no DisplayText it is refused. An empty text or empty list is NoMatch, yet
    // a null DisplayText is refused even beside an empty list.
    const std::vector<Case> cases{
        {R"({"RecognitionStatus":"Success","NBest":[{"Display":"first"}],"DisplayText":"simple"})", true,
         ResultReason::RecognizedSpeech, "first"},
        {R"({"RecognitionStatus":"Success","NBest":[{"Display":5}],"DisplayText":"simple"})", true,
         ResultReason::RecognizedSpeech, "simple"},
        {R"({"RecognitionStatus":"Success","NBest":"first","DisplayText":"simple"})", true,
         ResultReason::RecognizedSpeech, "simple"},
        {R"({"RecognitionStatus":"Success","NBest":[{"Display":5}]})", false, {}, {}},
        {R"({"RecognitionStatus":"Success"})", false, {}, {}},
        {R"({"RecognitionStatus":"Success","NBest":[]})", true, ResultReason::NoMatch, ""},
        {R"({"RecognitionStatus":"Success","NBest":[],"DisplayText":null})", false, {}, {}},
        {R"({"RecognitionStatus":"Success","DisplayText":""})", true, ResultReason::NoMatch, ""},
        {R"({"RecognitionStatus":"Success","DisplayText":")" + longest + R"("})", true, ResultReason::RecognizedSpeech,
         longest},
        {R"({"RecognitionStatus":"Success","DisplayText":")" + longest + R"(b"})", false, {}, {}},
        {R"({"RecognitionStatus":"BabbleTimeout","DisplayText":"noise"})", true, ResultReason::NoMatch, ""},
        {R"({"RecognitionStatus":"success","DisplayText":"case"})", false, {}, {}},
    };
    for (const auto& c : cases) {
        // Cut to 100 characters because two of the bodies carry the longest text.
        SCOPED_TRACE(c.body.substr(0, 100));
        std::string problem;
        const auto answer = CloudSpeechRecognitionAnswer::Read(c.body, problem);
        ASSERT_EQ(answer.has_value(), c.answer) << problem;
        if (answer) {
            EXPECT_EQ(answer->reason, c.reason);
            EXPECT_EQ(answer->text, c.text);
            EXPECT_TRUE(problem.empty());
        } else {
            EXPECT_FALSE(problem.empty());
        }
    }
}

// The problem goes to the log: a status is named only when it looks like one.
TEST(CloudSpeechRecognitionAnswerTest, AProblemNamesAPlainStatusAndNoOtherText) {
    std::string problem;
    EXPECT_FALSE(CloudSpeechRecognitionAnswer::Read(R"({"RecognitionStatus":"EndOfDictation"})", problem));
    EXPECT_NE(problem.find("(EndOfDictation)"), std::string::npos) << problem;
    // In the raw string \n stays a JSON escape, so the line break appears only once the body is
    // parsed; quoted as it is, the status would start a second log line.
    EXPECT_FALSE(
        CloudSpeechRecognitionAnswer::Read(R"({"RecognitionStatus":"Error\nCANCELED: forged line"})", problem));
    EXPECT_EQ(problem.find("forged"), std::string::npos) << problem;
    EXPECT_FALSE(CloudSpeechRecognitionAnswer::Read(R"({"RecognitionStatus":""})", problem));
    EXPECT_NE(problem.find("an empty status"), std::string::npos) << problem;
}

}  // namespace
}  // namespace companion
