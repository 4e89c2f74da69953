/*
 * Drives a text-to-speech object through a simulated scene with a fake synthesizer and checks what
 * is spoken, heard, logged and reported. A request is turned into XML markup and handed to the
 * synthesizer, the test completes or streams the audio, and a later frame puts it on the voice.
 * Order matters in most tests: a configuration and a profile first, then the request, the
 * completion, a drain of the main-thread queue, and a frame. The fixture's helpers wrap that
 * sequence, and the tests that stop, stream or use threads spell it out where the steps in between
 * are what they check.
 */
#include "speech/TextToSpeech.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/async/MainThread.h"
#include "platform/log/Log.h"
#include "platform/text/TextFormat.h"
#include "tests/speech/SpeechScene.h"
#include "tests/speech/WavBuilder.h"

namespace companion {
namespace {

using test::SpeechScene;

// Upper limit for waits on other threads. A passing run ends each wait as soon as its event
// happens, so the size matters just when something hangs.
constexpr std::chrono::milliseconds Bound{10000};

// The voice name and style the synthesizer was asked for, read back from the document with a real
// XML parser; nullopt when the document is not well-formed.
struct ParsedSsml {
    // With several voice or style elements the last one read wins, so these strings alone cannot
    // show that an extra element slipped in.
    std::string voice;
    std::string style;
    std::string text;
    std::string lang;
    // Counts the voice elements directly under the root; more than one means that text broke out
    // of its place and became markup.
    int voiceElements = 0;
};

// Walks root, voice and style elements by hand and copies out their attributes. A document the
// parser refuses gives nullopt, with the parser's own messages switched off because the tests
// report the failure themselves. Network access is off too.
std::optional<ParsedSsml> Parse(const std::string& ssml) {
    xmlDoc* document = xmlReadMemory(ssml.data(), static_cast<int>(ssml.size()), "ssml", "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) return std::nullopt;
    ParsedSsml parsed;
    xmlNode* speak = xmlDocGetRootElement(document);
    // A missing attribute reads as an empty string. The value is copied into a std::string before
    // xmlFree releases libxml2's buffer; the namespace argument is needed for xml:lang, which the
    // plain lookup does not find.
    auto property = [](xmlNode* node, const char* name, const char* ns = nullptr) {
        xmlChar* value = ns ? xmlGetNsProp(node, BAD_CAST name, BAD_CAST ns) : xmlGetNoNsProp(node, BAD_CAST name);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    };
    parsed.lang = property(speak, "lang", "http://www.w3.org/XML/1998/namespace");
    for (xmlNode* voice = speak->children; voice; voice = voice->next) {
        // The indentation between tags arrives as text nodes, which have no attributes to read.
        if (voice->type != XML_ELEMENT_NODE) continue;
        ++parsed.voiceElements;
        parsed.voice = property(voice, "name");
        for (xmlNode* style = voice->children; style; style = style->next) {
            if (style->type != XML_ELEMENT_NODE) continue;
            parsed.style = property(style, "style");
            // Returns a newly allocated string with the entities already resolved, so "&amp;" in
            // the markup comes back as "&" and can be compared with the original text. The caller
            // has to free it.
            xmlChar* content = xmlNodeGetContent(style);
            parsed.text = reinterpret_cast<const char*>(content);
            xmlFree(content);
        }
    }
    xmlFreeDoc(document);
    // The template puts the text on its own line between indented tags.
    const auto first = parsed.text.find_first_not_of(" \r\n");
    // For a content of "\n  Hi\n" first is 3 and last is 4, so two characters are kept. Content
    // that is blank throughout has no first character, and the check for npos below turns it into
    // an empty string. Spaces at the ends of a test's own text would be trimmed as well, so such
    // texts cannot be compared this way.
    const auto last = parsed.text.find_last_not_of(" \r\n");
    parsed.text = first == std::string::npos ? "" : parsed.text.substr(first, last - first + 1);
    return parsed;
}

class TextToSpeechTest : public ::testing::Test {
protected:
    // Speaks one request and returns the document the synthesizer received.
    std::string SpokenFor(TextToSpeechRequest request) {
        // The number of documents before the request tells a new one from an old one: if the
        // request never reaches the synthesizer, the result is empty instead of the previous
        // line's markup.
        const std::size_t before = world.synthesizers.SpokenSsml().size();
        auto task = world.textToSpeech->ConvertTextToSpeech(std::move(request));
        // A user cancellation ends the request without audio, so the helper leaves nothing to play
        // and can be called repeatedly in one test.
        world.synthesizers.CompleteNext(
            FakeSpeechSynthesizerFactory::CanceledWith(CancellationReason::CancelledByUser));
        MainThread::Drain();
        const auto spoken = world.synthesizers.SpokenSsml();
        return spoken.size() > before ? spoken.back() : std::string();
    }

    // Without a feeling the request stands for a scripted line, which takes a different path to
    // its speaking style than an answer with a feeling.
    static TextToSpeechRequest Line(std::string text, std::optional<ResponseFeeling> feeling = std::nullopt) {
        TextToSpeechRequest request;
        request.responseContent = std::move(text);
        request.responseFeeling = feeling;
        return request;
    }

    // Completes the oldest synthesis; started on the main thread, its continuation runs from the
    // main-thread queue.
    void Complete(SpeechSynthesisResult result) {
        // A failed ASSERT leaves just this helper, not the calling test, which goes on to its next
        // statement. It also requires the function to return void.
        ASSERT_TRUE(world.synthesizers.CompleteNext(std::move(result)));
        MainThread::Drain();
    }

    // Hands one line of the given length over and plays it in the next frame.
    void PlayLine(TextToSpeechRequest request, double seconds) {
        // Goes through the whole sequence: request, completion, drain, then the frame that starts
        // the sound. On return the line has just started, and the caller moves time on with
        // further frames.
        auto task = world.textToSpeech->ConvertTextToSpeech(std::move(request));
        Complete(FakeSpeechSynthesizerFactory::CompletedWithSeconds(seconds));
        ASSERT_TRUE(task.IsReady()) << "the task ends at the hand-over, before the line is heard";
        world.Frame();
    }

    // GoogleTest builds a new fixture for each test, so configuration, profile and counters start
    // afresh.
    SpeechScene world;
};

TEST_F(TextToSpeechTest, MarkupIsTheFixedDocumentByteForByte) {
    // The line endings and the indentation are part of the expected value, so a change of layout
    // in the template fails here even if the XML means the same. The text holds each of the five
    // characters that XML escapes.
    const std::string expected =
        "<speak version='1.0' xml:lang='en-US' xmlns='http://www.w3.org/2001/10/synthesis' "
        "xmlns:mstts='http://www.w3.org/2001/mstts'>\r\n"
        "                <voice name='ro-RO-AlinaNeural'>\r\n"
        "                    <mstts:express-as style='Sad'>\r\n"
        "                        Ce zi &amp; ce &lt;soare&gt;, &quot;nu&quot; &apos;da&apos;\r\n"
        "                    </mstts:express-as>\r\n"
        "                </voice>\r\n"
        "            </speak>";
    EXPECT_EQ(TextToSpeech::BuildSsml("ro-RO-AlinaNeural", "Sad", "Ce zi & ce <soare>, \"nu\" 'da'"), expected);
}

TEST_F(TextToSpeechTest, HostileAnswersStayTextInWellFormedMarkup) {
    // Each entry would change the document if it went in unescaped. The one that closes the voice
    // element would open a second one, which the count of voice elements catches; the one that
    // already contains "&amp;" must come back with those five characters, so its ampersand has to
    // be escaped again.
    const std::vector<std::string> hostile = {
        "Tom & Jerry",
        "1 < 2 and 3 > 2",
        "<b>bold</b>",
        "\"double\" and 'single' quotes",
        "</mstts:express-as></voice><voice name='en-US-Evil'>pwned",
        "']]><!-- &amp; &lt; &#x26;",
        "<?xml version='1.0'?><!DOCTYPE speak [<!ENTITY x 'y'>]>&x;",
    };
    for (const auto& text : hostile) {
        const auto parsed = Parse(TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", text));
        ASSERT_TRUE(parsed) << text;
        // Compared after parsing, so this checks what a reader of the markup gets, not how the
        // escaping was written.
        EXPECT_EQ(parsed->text, text);
        EXPECT_EQ(parsed->voiceElements, 1) << text;
        EXPECT_EQ(parsed->voice, "en-US-AvaNeural") << text;
        EXPECT_EQ(parsed->style, "Chat") << text;
    }
}

// XML 1.0's Char production, as libxml2 (the local engine's reader) enforces it: a character it
// refuses breaks the whole document, so the markup leaves it out.
TEST_F(TextToSpeechTest, CharactersXmlDoesNotAllowAreLeftOutOfTheMarkup) {
    struct Case {
        const char* name;
        std::string text;
        std::string spoken;
    };
    // Holds the characters 1 to 31 in order, of which tab, line feed and carriage return survive.
    // NUL is left to its own row.
    std::string c0;
    for (char c = 1; c < 0x20; ++c) c0 += c;
    // The NUL row passes an explicit length because a plain literal would end at the zero byte.
    // Some literals are split before the "B" because a hex escape takes in every hex digit that
    // follows, and B is one. Invalid UTF-8 is replaced, not dropped, unlike the forbidden
    // characters.
    const Case cases[] = {
        {"the C0 controls but tab, line feed, carriage return", "A" + c0 + "B", "A\t\n\rB"},
        {"escape in a name", "Hello Ana\x1b!", "Hello Ana!"},
        {"NUL", std::string("Ana\0Max", 7), "AnaMax"},
        {"DEL and the C1 controls are characters",
         "A\x7f\xC2\x80\xC2\x9F"
         "B",
         "A\x7f\xC2\x80\xC2\x9F"
         "B"},
        {"U+FFFE and U+FFFF",
         "A\xEF\xBF\xBE\xEF\xBF\xBF"
         "B",
         "AB"},
        {"the edges of the ranges", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"bytes that are not UTF-8", "Jos\xE9", "Jos\xEF\xBF\xBD"},
        {"markup next to a control", "<\x1b&", "&lt;&amp;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string markup = TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat", c.text);
        ASSERT_TRUE(Parse(markup)) << "libxml2 refuses the document";
        // Compares the raw markup instead of the parsed text, since an XML parser turns a carriage
        // return into a line feed and would hide a difference. The spoken column goes into the
        // template unescaped, which is why the last row is written with its entities.
        const std::string expected = TextFormat::Format(TextToSpeech::ssml, "en-US-AvaNeural", "Chat", c.spoken);
        EXPECT_EQ(markup, expected);
    }
    const auto parsed = Parse(TextToSpeech::BuildSsml("en-US-AvaNeural", "Chat\x1b", "Hi"));
    ASSERT_TRUE(parsed) << "the attributes are filtered too";
    EXPECT_EQ(parsed->style, "Chat");
}

TEST_F(TextToSpeechTest, ALineWithAControlCharacterIsSpokenAndTheProfileKeepsIt) {
    world.DeliverConfiguration();
    // Works on a copy of the profile and sets that copy, with the control character in the
    // player's name. The filter belongs to the markup alone, so the stored name must still have
    // the character at the end.
    auto profile = std::make_shared<PlayerBotConfiguration>(*world.SetProfile("English"));
    profile->PlayerName = "Ana\x1b";
    world.configuration->SetPlayerBotConfiguration(profile);
    const auto parsed = Parse(SpokenFor(Line("Hello Ana\x1b, how are you?")));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->text, "Hello Ana, how are you?");
    EXPECT_EQ(world.configuration->PlayerBotConfiguration()->PlayerName, "Ana\x1b");
}

TEST_F(TextToSpeechTest, FeelingsChooseTheSpeakingStyle) {
    // Holds each feeling with its expected style. The last row casts 42 to the enum to show that a
    // value outside the listed ones falls back to Chat.
    const std::vector<std::pair<ResponseFeeling, std::string>> table = {
        {ResponseFeeling::Happy, "Excited"},      {ResponseFeeling::Upset, "Sad"},
        {ResponseFeeling::Greetings, "Friendly"}, {ResponseFeeling::Excited, "Friendly"},
        {ResponseFeeling::Surprised, "Chat"},     {ResponseFeeling::Bored, "Hopeful"},
        {ResponseFeeling::LOL, "Friendly"},       {ResponseFeeling::Shy, "Whispering"},
        {ResponseFeeling::Flirty, "Excited"},     {ResponseFeeling::Confident, "Chat"},
        {ResponseFeeling::Explaining, "Chat"},    {ResponseFeeling::Neutral, "Chat"},
        {ResponseFeeling::Dance, "Chat"},         {static_cast<ResponseFeeling>(42), "Chat"},
    };
    for (const auto& [feeling, style] : table) {
        EXPECT_EQ(TextToSpeech::FeelingToSpeakingSyle(feeling), style) << static_cast<int>(feeling);
    }

    world.DeliverConfiguration();
    world.SetProfile("English");
    // The lower-case "chat" tells a line without a feeling apart from the table's "Chat"; Dance in
    // the next line gives the capitalised form because it goes through the table.
    EXPECT_EQ(Parse(SpokenFor(Line("a scripted line")))->style, "chat");
    EXPECT_EQ(Parse(SpokenFor(Line("let's dance", ResponseFeeling::Dance)))->style, "Chat");
    EXPECT_EQ(Parse(SpokenFor(Line("yay", ResponseFeeling::Happy)))->style, "Excited");
}

TEST_F(TextToSpeechTest, LanguageChoosesTheVoiceAndTheSynthesisLanguage) {
    struct Case {
        std::string language;
        std::string voice;
        std::string code;
    };
    // The language is matched exactly, including case: "română" with a small r gets the English
    // voice and code, as do an empty and an unknown language.
    const std::vector<Case> table = {
        {"Română", "ro-RO-AlinaNeural", "ro-RO"}, {"Español", "es-ES-LaiaNeural", "es-ES"},
        {"English", test::AvatarVoice, "en-us"},  {"", test::AvatarVoice, "en-us"},
        {"Klingon", test::AvatarVoice, "en-us"},  {"română", test::AvatarVoice, "en-us"},
    };
    world.DeliverConfiguration();
    for (const auto& c : table) {
        world.SetProfile(c.language);
        EXPECT_EQ(world.textToSpeech->SpeechSynthesisLanguage(), c.code) << c.language;
        // The newest configuration is the one in force. The rows after English keep the code
        // en-us, so they need no new synthesizer and this still reads the one built for English.
        EXPECT_EQ(world.synthesizers.Configs().back().SpeechSynthesisLanguage, c.code) << c.language;
        const auto parsed = Parse(SpokenFor(Line("hello", ResponseFeeling::Neutral)));
        ASSERT_TRUE(parsed) << c.language;
        EXPECT_EQ(parsed->voice, c.voice) << c.language;
        EXPECT_EQ(parsed->lang, "en-US") << "the document language stays English for " << c.language;
    }
    // Without a profile the language defaults to English, which lets a synthesizer be built before
    // a profile has arrived.
    EXPECT_EQ(TextToSpeech::SpeachLanguageFromConfiguration(nullptr), "en-us");
}

TEST_F(TextToSpeechTest, SynthesizerIsBuiltFromTheConfigurationAndRebuiltOnlyWhenTheLanguageChanges) {
    world.DeliverConfiguration("local", "the-key");
    // Built on arrival of the configuration, before any profile is set; the language is then the
    // default en-us.
    ASSERT_EQ(world.synthesizers.CreatedCount(), 1u);
    const SpeechConfig first = world.synthesizers.Configs()[0];
    EXPECT_EQ(first.SubscriptionKey, "the-key");
    EXPECT_EQ(first.Region, "local");
    EXPECT_EQ(first.Profanity, ProfanityOption::Raw);
    EXPECT_EQ(first.SpeechSynthesisLanguage, "en-us");

    auto profile = world.SetProfile("English");  // same language as before: no rebuild
    // Changes fields that have no bearing on the synthesizer and sets the profile again, to show
    // that the language decides and not the mere arrival of a profile.
    profile->BotName = "Someone else";
    profile->UsedAvatartName = "Other";
    world.configuration->SetPlayerBotConfiguration(profile);
    EXPECT_EQ(world.synthesizers.CreatedCount(), 1u);

    // From en-us to es-ES: the second synthesizer is created and the first one destroyed, so one
    // stays alive.
    world.SetProfile("Español");
    EXPECT_EQ(world.synthesizers.CreatedCount(), 2u);
    EXPECT_EQ(world.synthesizers.DestroyedCount(), 1u) << "the previous synthesizer is released";
    EXPECT_EQ(world.synthesizers.Configs().back().SpeechSynthesisLanguage, "es-ES");

    world.DeliverConfiguration();  // every arrival of a configuration rebuilds
    EXPECT_EQ(world.synthesizers.CreatedCount(), 3u);
}

TEST_F(TextToSpeechTest, FirstLineBuildsTheSynthesizerWhenNoneExists) {
    world.SetProfile("English");
    EXPECT_EQ(world.synthesizers.CreatedCount(), 0u) << "no configuration yet: nothing to build on a profile change";
    // Makes the next creation fail once. The delivery of the configuration uses up that failure,
    // so the attempt made for the first line succeeds.
    world.synthesizers.FailCreation("engine down");
    {
        LogCapture log;
        world.DeliverConfiguration();
        EXPECT_EQ(log.ConsoleLines(LogLevel::Error), std::vector<std::string>{"engine down"});
    }
    EXPECT_EQ(world.synthesizers.CreatedCount(), 0u);

    // With no synthesizer left from the delivery, the request has to create one itself before it
    // can speak.
    const std::string spoken = SpokenFor(Line("hi"));
    EXPECT_EQ(world.synthesizers.CreatedCount(), 1u);
    EXPECT_FALSE(spoken.empty());
}

TEST_F(TextToSpeechTest, CancelledSynthesisCompletesTheTaskLogsAndChecksTheConnection) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    LogCapture log;
    auto task = world.textToSpeech->ConvertTextToSpeech(Line("hello", ResponseFeeling::Happy));
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::SynthesizingAudio);
    // The failure is delivered as a result, not an exception: the task completes normally, and the
    // error shows in the log and in the return to NotStarted.
    Complete(FakeSpeechSynthesizerFactory::CanceledWith(
        CancellationReason::Error, CancellationErrorCode::ConnectionFailure, "Connection was closed"));

    ASSERT_TRUE(task.IsReady());
    EXPECT_NO_THROW(task.Get());
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::NotStarted);
    EXPECT_EQ(log.ConsoleLines(), (std::vector<std::string>{
                                      "CANCELED: Reason=Error",
                                      "CANCELED: ErrorCode=ConnectionFailure",
                                      "CANCELED: ErrorDetails=[Connection was closed]",
                                      "CANCELED: Did you update the subscription info?",
                                  }));
    // The drain alone starts no check; the request is sent from the frame.
    EXPECT_EQ(world.probe.RequestCount(), 0u);
    world.Frame();
    ASSERT_EQ(world.probe.RequestCount(), 1u) << "the next frame starts a connectivity check";
    EXPECT_EQ(world.probe.LastRequest().url, test::ProbeAddress);
    EXPECT_FALSE(world.voice->IsPlaying());

    // Clears the first cancellation's lines so that the second is judged on its own. A
    // cancellation by the user logs its reason without error code, details or hint.
    log.Clear();
    auto stopped = world.textToSpeech->ConvertTextToSpeech(Line("again"));
    Complete(FakeSpeechSynthesizerFactory::CanceledWith(CancellationReason::CancelledByUser));
    world.Frame();
    std::vector<std::string> cancellationLines;
    for (const auto& line : log.ConsoleLines()) {
        // Keeps the lines that begin with the prefix, because rfind limited to position 0 can
        // match nowhere else. Other log lines do not disturb the comparison.
        if (line.rfind("CANCELED", 0) == 0) cancellationLines.push_back(line);
    }
    EXPECT_EQ(cancellationLines, std::vector<std::string>{"CANCELED: Reason=CancelledByUser"});
    EXPECT_EQ(world.probe.RequestCount(), 1u) << "only an error asks for a connectivity check";
}

TEST_F(TextToSpeechTest, DecodedLinePlaysFromTheNextFrameAndEndsOnce) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    int stopped = 0;
    std::vector<float> started;
    const Subscription subscription1 = world.textToSpeech->OnPlayingSoundStopped.Subscribe([&] { ++stopped; });
    const Subscription subscription2 =
        world.textToSpeech->OnTextConvertedToSpeach.Subscribe([&](float seconds) { started.push_back(seconds); });

    auto task = world.textToSpeech->ConvertTextToSpeech(Line("yay", ResponseFeeling::Happy));
    Complete(FakeSpeechSynthesizerFactory::CompletedWithSeconds(1.0));
    ASSERT_TRUE(task.IsReady());
    // SavingAudio covers the gap between the hand-over and the frame that starts the sound. The
    // voice is still silent here although the task has ended.
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::SavingAudio);
    EXPECT_FALSE(world.voice->IsPlaying());

    // This frame starts the clip, and its own quarter second does not count towards the playing
    // time.
    world.Frame(0.25);
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::PlayingAudio);
    ASSERT_TRUE(world.voice->clip);
    EXPECT_EQ(world.voice->clip->Name(), "wav");
    EXPECT_EQ(world.voice->clip->Frequency(), 8000);
    EXPECT_TRUE(world.voice->IsPlaying());
    EXPECT_EQ(started, std::vector<float>{1.0f});
    EXPECT_EQ(world.Parameter("BaseAnimations"), 501);

    // Three frames reach 0.75 s of the 1 s clip, so it has not stopped; the fourth reaches 1.0 s
    // and raises the event.
    for (int i = 0; i < 3; ++i) world.Frame(0.25);
    EXPECT_EQ(stopped, 0);
    world.Frame(0.25);  // one second after the start
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::NotStarted);
    // Another second of frames shows that the end is reported once and not again in each later
    // frame.
    for (int i = 0; i < 4; ++i) world.Frame(0.25);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(TextToSpeechTest, ExplainingLengthRuleChoosesTheTalkingAnimation) {
    struct Case {
        double seconds;
        ResponseFeeling feeling;
        std::optional<int> animation;
        int base;
    };
    // The rows sit on both sides of the limits. At 7.0 s an Explaining line is still turned into
    // Neutral, above 7 up to 15 s it gets animation 801, and at 15.5 s it gets 802. A base of -1
    // means that the animation is one of several idles.
    const std::vector<Case> table = {
        {7.0, ResponseFeeling::Neutral, std::nullopt, -1},  // Neutral picks one of its idles
        {7.5, ResponseFeeling::Explaining, 801, 801},
        {15.0, ResponseFeeling::Explaining, 801, 801},
        {15.5, ResponseFeeling::Explaining, 802, 802},
    };
    world.DeliverConfiguration();
    world.SetProfile("English");
    for (const auto& c : table) {
        SCOPED_TRACE(c.seconds);
        // Each row starts from idle, so a value left by the row before cannot pass for this one's.
        world.controller->GoToIdle();
        PlayLine(Line("let me explain", ResponseFeeling::Explaining), c.seconds);
        const auto& played = world.textToSpeech->CurrentTextToSpeechRequest();
        ASSERT_TRUE(played);
        EXPECT_EQ(played->responseFeeling, c.feeling);
        // Turns the animation into its number while keeping "none" apart from a number, so the
        // Neutral row can expect that no animation was set.
        EXPECT_EQ(
            played->responseAnimation ? std::optional<int>(AnimationIdValue(*played->responseAnimation)) : std::nullopt,
            c.animation);
        const int base = world.Parameter("BaseAnimations");
        if (c.base > 0) {
            EXPECT_EQ(base, c.base);
        } else {
            EXPECT_TRUE(base == 101 || base == 103 || base == 104 || base == 105) << base;
        }
        // The lines last up to 15.5 s but no time is played out here, so each is stopped before
        // the next row starts its own.
        world.textToSpeech->StopSpeakingAsync().Forget();
    }

    // Other feelings and scripted lines reach the controller as they are.
    PlayLine(Line("so happy", ResponseFeeling::Happy), 20.0);
    // At 20 s this line is well over both limits, yet its feeling stays and no animation is added:
    // the length rule applies to Explaining.
    EXPECT_EQ(world.textToSpeech->CurrentTextToSpeechRequest()->responseFeeling, ResponseFeeling::Happy);
    EXPECT_FALSE(world.textToSpeech->CurrentTextToSpeechRequest()->responseAnimation);
    world.textToSpeech->StopSpeakingAsync().Forget();
    auto scripted = Line("hi there");
    // A scripted line may bring its own animation and no feeling; both must arrive unchanged, and
    // 302 is what the controller then shows.
    scripted.responseAnimation = BaseAnimationsGreeting::GreetingFast;
    PlayLine(scripted, 3.0);
    EXPECT_FALSE(world.textToSpeech->CurrentTextToSpeechRequest()->responseFeeling);
    EXPECT_EQ(world.Parameter("BaseAnimations"), 302);
}

// Quiet ramps of 16-bit samples at 8 kHz, distinct per block, so the clip shows what came where.
std::vector<std::int16_t> Block(double seconds, std::int16_t level) {
    // A block of 0.1 s has 800 samples. With level 100 the values run from 100 to 106 and repeat,
    // so blocks with levels 100, 200 and 300 share no value.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 8000));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(level + i % 7);
    return samples;
}

TEST_F(TextToSpeechTest, AStreamedLineSoundsFromItsLeadAndIsAnnouncedWithItsWholeLength) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    int sounding = 0;
    std::vector<float> announced;
    const Subscription started = world.textToSpeech->OnPlayingSoundStarted.Subscribe([&] { ++sounding; });
    const Subscription lengths =
        world.textToSpeech->OnTextConvertedToSpeach.Subscribe([&](float seconds) { announced.push_back(seconds); });

    auto task = world.textToSpeech->ConvertTextToSpeech(Line("let me explain", ResponseFeeling::Explaining));
    // The blocks hold 800, 1200 and 58000 samples, together 7.5 s. The first alone is too short to
    // start the voice, while the first two, 0.25 s, are enough.
    const auto first = Block(0.1, 100);
    const auto second = Block(0.15, 200);
    const auto rest = Block(7.25, 300);
    // Short of the lead nothing sounds yet.
    ASSERT_TRUE(world.synthesizers.StreamNext(first, 8000));
    world.Frame();
    EXPECT_FALSE(world.voice->IsPlaying());
    EXPECT_EQ(sounding, 0);

    // With the lead in, the voice starts while the synthesis goes on; its length is not known yet.
    ASSERT_TRUE(world.synthesizers.StreamNext(second, 8000));
    world.Frame();
    EXPECT_TRUE(world.voice->IsPlaying());
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::PlayingAudio);
    EXPECT_EQ(sounding, 1);
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(task.IsReady());

    // A synthesis slower than the voice leaves it waiting, not ended.
    for (int i = 0; i < 3; ++i) world.Frame(0.25);
    EXPECT_TRUE(world.voice->IsPlaying());
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::PlayingAudio);

    ASSERT_TRUE(world.synthesizers.StreamNext(rest, 8000));
    // The length given here equals the sum of the streamed blocks, the value that the announcement
    // must carry.
    Complete(FakeSpeechSynthesizerFactory::CompletedWithSeconds(7.5));
    EXPECT_TRUE(task.IsReady());
    world.Frame();
    EXPECT_EQ(announced, std::vector<float>{7.5f});
    EXPECT_EQ(sounding, 1);
    ASSERT_TRUE(world.voice->clip);
    // Once the synthesis is done the clip is closed, which is what lets it reach an end instead of
    // waiting for more.
    EXPECT_FALSE(world.voice->clip->IsStreaming());
    std::vector<std::int16_t> all = first;
    all.insert(all.end(), second.begin(), second.end());
    all.insert(all.end(), rest.begin(), rest.end());
    const auto data = world.voice->clip->Data();
    ASSERT_EQ(data.size(), all.size());
    // Checks one sample in 997, about 60 in all. Index 0 falls in the first block, 997 and 1994 in
    // the second and the later ones in the third, so a block lost or out of place is noticed. The
    // clip stores floats, hence the division.
    for (std::size_t i = 0; i < all.size(); i += 997) EXPECT_FLOAT_EQ(data[i], static_cast<float>(all[i]) / 32767.0f);
    // The Explaining rule reads the whole length: over 7 s talks in place.
    EXPECT_EQ(world.Parameter("BaseAnimations"), 801);
}

TEST_F(TextToSpeechTest, AStopDuringAStreamEndsItAndWhatComesAfterIsDropped) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    // The fake goes on after a stop, so audio and a completion can still arrive for a line that
    // has been silenced.
    world.synthesizers.IgnoreStops(true);
    int sounding = 0;
    std::vector<float> announced;
    const Subscription started = world.textToSpeech->OnPlayingSoundStarted.Subscribe([&] { ++sounding; });
    const Subscription lengths =
        world.textToSpeech->OnTextConvertedToSpeach.Subscribe([&](float seconds) { announced.push_back(seconds); });
    auto task = world.textToSpeech->ConvertTextToSpeech(Line("a long story", ResponseFeeling::Happy));
    ASSERT_TRUE(world.synthesizers.StreamNext(Block(0.5, 100), 8000));
    world.Frame();
    ASSERT_TRUE(world.voice->IsPlaying());

    world.textToSpeech->StopSpeakingAsync().Forget();
    EXPECT_FALSE(world.voice->IsPlaying());
    // The fake accepts this block, but it must not reach the clip: the 4000 samples checked below
    // are the first block's 0.5 s at 8 kHz and nothing of these 2 s.
    ASSERT_TRUE(world.synthesizers.StreamNext(Block(2.0, 200), 8000));
    Complete(FakeSpeechSynthesizerFactory::CompletedWithSeconds(2.5));
    for (int i = 0; i < 3; ++i) world.Frame();
    EXPECT_FALSE(world.voice->IsPlaying());
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::NotStarted);
    EXPECT_EQ(sounding, 1);
    // A stopped stream has sounded, yet its length is not announced, even though a completion with
    // 2.5 s came in later.
    EXPECT_TRUE(announced.empty());
    ASSERT_TRUE(world.voice->clip);
    EXPECT_FALSE(world.voice->clip->IsStreaming());
    EXPECT_EQ(world.voice->clip->Samples(), 4000);

    // The next line plays as usual.
    PlayLine(Line("hello again", ResponseFeeling::Happy), 1.0);
    EXPECT_TRUE(world.voice->IsPlaying());
    EXPECT_EQ(announced, std::vector<float>{1.0f});
}

TEST_F(TextToSpeechTest, AStreamedLineWhoseSynthesisFailsEndsWithWhatItHas) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    int stopped = 0;
    std::vector<float> announced;
    const Subscription stops = world.textToSpeech->OnPlayingSoundStopped.Subscribe([&] { ++stopped; });
    const Subscription lengths =
        world.textToSpeech->OnTextConvertedToSpeach.Subscribe([&](float seconds) { announced.push_back(seconds); });
    auto task = world.textToSpeech->ConvertTextToSpeech(Line("a long story", ResponseFeeling::Happy));
    ASSERT_TRUE(world.synthesizers.StreamNext(Block(0.5, 100), 8000));
    world.Frame();
    ASSERT_TRUE(world.voice->IsPlaying());

    // The error arrives after half a second of audio is already playing. That part is kept and
    // closed as a clip of its own, so the announced length is 0.5 s.
    Complete(FakeSpeechSynthesizerFactory::CanceledWith(CancellationReason::Error, CancellationErrorCode::RuntimeError,
                                                        "the engine broke"));
    world.Frame();
    EXPECT_EQ(announced, std::vector<float>{0.5f});
    ASSERT_TRUE(world.voice->clip);
    EXPECT_FALSE(world.voice->clip->IsStreaming());
    // It does not hold the voice for ever: half a second after its start it is over.
    for (int i = 0; i < 3; ++i) world.Frame(0.25);
    EXPECT_FALSE(world.voice->IsPlaying());
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::NotStarted);
    EXPECT_EQ(stopped, 1);
}

TEST_F(TextToSpeechTest, AStreamedLineDoneBeforeItsLeadIsPlayedWhole) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    std::vector<float> announced;
    const Subscription lengths =
        world.textToSpeech->OnTextConvertedToSpeach.Subscribe([&](float seconds) { announced.push_back(seconds); });
    auto task = world.textToSpeech->ConvertTextToSpeech(Line("hi", ResponseFeeling::Happy));
    // At 0.1 s the stream is shorter than the lead, so the voice cannot start from it. The
    // completion has to release the line instead, or short answers would stay silent.
    ASSERT_TRUE(world.synthesizers.StreamNext(Block(0.1, 100), 8000));
    Complete(FakeSpeechSynthesizerFactory::CompletedWithSeconds(0.1));
    world.Frame();
    EXPECT_TRUE(world.voice->IsPlaying());
    EXPECT_EQ(announced, std::vector<float>{0.1f});
    EXPECT_FALSE(world.voice->clip->IsStreaming());
}

TEST_F(TextToSpeechTest, EveryStopRaisesStoppedOnceAndSilences) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    int stopped = 0;
    const Subscription subscription3 = world.textToSpeech->OnPlayingSoundStopped.Subscribe([&] { ++stopped; });

    // Each call raises the event even with nothing to stop, so a listener can rely on an answer to
    // its stop.
    world.textToSpeech->StopSpeakingAsync().Forget();
    world.textToSpeech->StopSpeakingAsync().Forget();
    EXPECT_EQ(stopped, 2) << "also when nothing plays";

    PlayLine(Line("a long answer", ResponseFeeling::Neutral), 2.0);
    ASSERT_TRUE(world.voice->IsPlaying());
    world.Frame(0.5);
    world.textToSpeech->StopSpeakingAsync().Forget();
    EXPECT_EQ(stopped, 3);
    EXPECT_FALSE(world.voice->IsPlaying());
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::NotStarted);
    // Four seconds of frames go well past the 2 s line, so an end still pending would show up
    // here.
    for (int i = 0; i < 8; ++i) world.Frame(0.5);
    EXPECT_EQ(stopped, 3) << "no second report when the stopped line would have ended";
    // Counts the two idle stops as well as the one during playback.
    EXPECT_EQ(world.synthesizers.StopCount(), 3u) << "each stop also stops the synthesizer";
}

TEST_F(TextToSpeechTest, StopDropsALineNotYetPlayedAndOneStillInFlight) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    int started = 0;
    const Subscription subscription4 = world.textToSpeech->OnTextConvertedToSpeach.Subscribe([&](float) { ++started; });

    // Handed over, then stopped before the frame plays it.
    auto handedOver = world.textToSpeech->ConvertTextToSpeech(Line("one"));
    // The line is now waiting for a frame. The stop has to discard it there, since the synthesizer
    // has already finished with it.
    Complete(FakeSpeechSynthesizerFactory::CompletedWithSeconds(1.0));
    world.textToSpeech->StopSpeakingAsync().Forget();
    world.Frame();
    EXPECT_EQ(started, 0);

    // In flight: the synthesizer cancels it, as a client library does.
    auto inFlight = world.textToSpeech->ConvertTextToSpeech(Line("two"));
    world.textToSpeech->StopSpeakingAsync().Forget();
    // The cancellation's continuation waits in the main-thread queue, so the task is not ready
    // until this drain.
    MainThread::Drain();
    EXPECT_TRUE(inFlight.IsReady());
    world.Frame();
    EXPECT_EQ(started, 0);

    // In flight and completed anyway after the stop: still silent.
    world.synthesizers.IgnoreStops(true);
    auto late = world.textToSpeech->ConvertTextToSpeech(Line("three"));
    world.textToSpeech->StopSpeakingAsync().Forget();
    // The audio arrives complete and decodable after the stop, so the line has to be recognised as
    // stopped when its result comes in.
    Complete(FakeSpeechSynthesizerFactory::CompletedWithSeconds(1.0));
    world.Frame();
    EXPECT_EQ(started, 0);
    EXPECT_EQ(world.textToSpeech->TextToSpeachState(), TextToSpeachState::NotStarted);

    // The next line plays.
    PlayLine(Line("four"), 1.0);
    EXPECT_EQ(started, 1);
}

TEST_F(TextToSpeechTest, FailedAttemptIsLoggedAndFreesTheVoice) {
    struct Case {
        const char* name;
        std::function<void(SpeechScene&)> arrange;
        // When empty, the attempt fails before the synthesizer has anything to complete, and the
        // task must be ready at once.
        std::optional<SpeechSynthesisResult> result;
        std::string error;
    };
    // Builds a WAV file with a sample size the decoder refuses, so the failure comes from decoding
    // and not from the synthesis.
    test::WavBuilder twelveBit;
    twelveBit.bitsPerSample = 12;
    twelveBit.samples.assign(30, 0);
    const std::vector<Case> table = {
        {"undecodable audio",
         [](SpeechScene& w) {
             w.DeliverConfiguration();
             w.SetProfile("English");
         },
         FakeSpeechSynthesizerFactory::CompletedWithBytes(twelveBit.Build()), "12 bit depth is not supported."},
        {"no avatar voice",
         [](SpeechScene& w) {
             w.DeliverConfiguration();
             w.SetProfile("English", false);
         },
         std::nullopt, "The companion has no avatar voice to speak English with."},
        {"no synthesizer",
         [](SpeechScene& w) {
             w.SetProfile("English");
             // Two failures are needed: the delivery of the configuration uses up the first and
             // the line's own attempt to build a synthesizer meets the second.
             w.synthesizers.FailCreation("engine down", 2);
             w.DeliverConfiguration();
         },
         std::nullopt, "engine down"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // Each row gets its own scene, so a failure arranged for one cannot reach another.
        SpeechScene scene;
        c.arrange(scene);
        // Starts after the arrangement, so the error logged while the configuration was delivered
        // is not counted and exactly one is expected.
        LogCapture log;
        auto task = scene.textToSpeech->ConvertTextToSpeech(Line("hello", ResponseFeeling::Neutral));
        if (c.result) {
            ASSERT_TRUE(scene.synthesizers.CompleteNext(*c.result));
            MainThread::Drain();
        }
        ASSERT_TRUE(task.IsReady());
        // The caller of a failed attempt sees a normal end; the reason is found in the log.
        EXPECT_NO_THROW(task.Get());
        EXPECT_EQ(log.ConsoleLines(LogLevel::Error), std::vector<std::string>{c.error});
        EXPECT_EQ(scene.textToSpeech->TextToSpeachState(), TextToSpeachState::NotStarted)
            << "a failed attempt must not keep the scripted lines waiting";
        scene.Frame();
        EXPECT_FALSE(scene.voice->IsPlaying());
    }
}

TEST_F(TextToSpeechTest, LineFinishedOnAWorkerIsPublishedToTheFrame) {
    world.DeliverConfiguration();
    world.SetProfile("English");
    std::vector<float> started;
    const Subscription subscription5 =
        world.textToSpeech->OnTextConvertedToSpeach.Subscribe([&](float seconds) { started.push_back(seconds); });

    // As in a conversation turn: the request starts on a worker, the answer arrives on another
    // thread, and the frame on the main thread plays it.
    Task<void> task;
    std::thread turn(
        [&] { task = world.textToSpeech->ConvertTextToSpeech(Line("from a worker", ResponseFeeling::Happy)); });
    // Waits until the request has reached the synthesizer; otherwise the completion below could
    // run before there is anything to complete.
    ASSERT_TRUE(world.synthesizers.WaitForSpoken(1, Bound));
    // The task is assigned on the worker, so the join must come before this thread reads it.
    turn.join();
    std::thread service(
        [&] { world.synthesizers.CompleteNext(FakeSpeechSynthesizerFactory::CompletedWithSeconds(0.5)); });
    // No drain is needed here: the request was started on a worker, so its continuation does not
    // go through the main-thread queue.
    ASSERT_TRUE(task.Wait(Bound));
    service.join();

    // The result was produced on another thread, but the sound starts here, in the main thread's
    // frame.
    world.Frame();
    EXPECT_EQ(started, std::vector<float>{0.5f});
    EXPECT_TRUE(world.voice->IsPlaying());
    ASSERT_TRUE(world.voice->clip);
    // Half a second at 8 kHz is 4000 samples.
    EXPECT_EQ(world.voice->clip->Samples(), 4000);
}

}  // namespace
}  // namespace companion
