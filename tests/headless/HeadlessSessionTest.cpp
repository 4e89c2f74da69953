// The headless app end to end, as a user runs it: the companion program with the embedded backend,
// espeak-ng speaking and pocketsphinx listening. espeak-ng speaks the questions into WAV files here;
// the program's JSON lines and WAV files are read back with libsndfile, an outside reader.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "adapters/espeak/EspeakEngine.h"
#include "adapters/flite/FliteEngine.h"
#include "scripted/ScriptedLines.h"
#include "tests/headless/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

using test::FileContent;
using test::Outcome;
using test::Spawn;
using test::SpawnWithin;

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

bool Speak(const std::string& text, const std::filesystem::path& wav) {
    return Spawn({"espeak-ng", "-v", "en-us", "-s", "150", "-w", wav.string(), "--", text}, wav.parent_path()).status ==
           0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

struct Decoded {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};

Decoded Decode(const std::filesystem::path& wav) {
    Decoded decoded;
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    if (file == nullptr) return decoded;
    decoded.rate = info.samplerate;
    decoded.channels = info.channels;
    decoded.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    decoded.samples.resize(static_cast<std::size_t>(
        sf_read_float(file, decoded.samples.data(), static_cast<sf_count_t>(decoded.samples.size()))));
    sf_close(file);
    return decoded;
}

// The players the embedded backend of a data folder knows, read from its database; -1 when it cannot
// be read.
int PlayerCount(const std::filesystem::path& database) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM players", -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW) {
            count = sqlite3_column_int(query, 0);
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return count;
}

class HeadlessSessionTest : public ::testing::Test {
protected:
    std::filesystem::path Path(const std::string& name) const { return directory.Path() / name; }
    std::vector<std::string> App(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {COMPANION_APP, "--json", "--data-dir", Path("data").string()});
        return arguments;
    }

    TemporaryDirectory directory;
};

TEST_F(HeadlessSessionTest, AnswersTwoSpokenQuestionsWithJsonLinesAndVoiceFiles) {
    ASSERT_TRUE(Speak("what is the weather like today", Path("weather.wav"))) << "espeak-ng must be installed";
    ASSERT_TRUE(Speak("tell me a joke please", Path("joke.wav")));

    const Outcome run = Spawn(App({"--headless", "--profile", COMPANION_PROFILE, "--say", Path("weather.wav").string(),
                                   "--say", Path("joke.wav").string(), "--out", Path("out").string()}),
                              directory.Path());

    ASSERT_EQ(run.status, 0) << run.err;
    auto lines = Lines(run.out);
    // A first start: the wizard loads the given profile, and the companion meets the user first.
    ASSERT_THAT(lines, SizeIs(3)) << "standard output carries the scripted and the turn lines only:\n" << run.out;
    const auto greeting = nlohmann::json::parse(lines.front());
    EXPECT_EQ(greeting.at("scripted"), "NiceToMeetYou");
    EXPECT_THAT(greeting.at("text").get<std::string>(), Not(IsEmpty()));
    EXPECT_FALSE(Decode(Path("out") / "scripted-1.wav").samples.empty()) << "the greeting is spoken to its own file";
    lines.erase(lines.begin());
    const int rate = FliteEngine::SampleRate;  // English answers are flite's
    for (std::size_t turn = 0; turn < lines.size(); ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn + 1));
        const auto line = nlohmann::json::parse(lines[turn]);
        EXPECT_THAT(line.at("heard").get<std::string>(), Not(IsEmpty()));
        EXPECT_THAT(line.at("answer").get<std::string>(), Not(IsEmpty()));
        EXPECT_TRUE(line.at("feeling").is_string());
        EXPECT_THAT(line.at("animation"), SizeIs(3));
        EXPECT_TRUE(line.at("notification").is_null());
        for (const char* timing : {"release_to_text", "chat", "synthesis", "release_to_first_audio"}) {
            EXPECT_TRUE(line.at("timings_ms").at(timing).is_number()) << timing;
        }

        const Decoded voice = Decode(Path("out") / ("turn-" + std::to_string(turn + 1) + ".wav"));
        EXPECT_EQ(voice.rate, rate) << "the voice keeps the synthesizer's rate";
        EXPECT_EQ(voice.channels, 1);
        ASSERT_GT(voice.samples.size(), static_cast<std::size_t>(rate / 2)) << "at least half a second of speech";
        const float peak = std::accumulate(voice.samples.begin(), voice.samples.end(), 0.0f,
                                           [](float best, float sample) { return std::max(best, std::fabs(sample)); });
        EXPECT_GT(peak, 0.05f) << "the voice is not silent";
    }
}

struct BadInputCase {
    const char* name;
    // Written into the test's folder before the run; empty content writes nothing.
    const char* profileContent;
    bool questionExists;
    const char* message;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class HeadlessSessionBadInputTest : public HeadlessSessionTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(HeadlessSessionBadInputTest, GivesOneErrorLineAndStatusTwoBeforeAnythingStarts) {
    const BadInputCase& c = GetParam();
    if (*c.profileContent != '\0') std::ofstream(Path("profile.json")) << c.profileContent;
    if (c.questionExists) {
        ASSERT_TRUE(Speak("hello", Path("question.wav")));
    }

    const Outcome run = Spawn(App({"--headless", "--profile", Path("profile.json").string(), "--say",
                                   Path("question.wav").string(), "--out", Path("out").string()}),
                              directory.Path());

    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(Lines(run.err), SizeIs(1)) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.out, IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(Path("data"))) << "nothing started: no backend, no settings";
}

INSTANTIATE_TEST_SUITE_P(
    HeadlessSessionTest, HeadlessSessionBadInputTest,
    ::testing::Values(BadInputCase{"MissingProfile", "", true, "profile.json cannot be read"},
                      BadInputCase{"ProfileNotJson", "{\"BotName\": \"Max\",", true, "is not a companion profile"},
                      BadInputCase{"ProfileOfTheWrongShape", "{\"BotName\": 7}", true, "is not a companion profile"},
                      BadInputCase{"ProfileInALanguageTheAppLacks", "{\"BotName\": \"Max\", \"Language\": \"Spanish\"}",
                                   true, "names the language \"Spanish\", which the app does not have"},
                      BadInputCase{"MissingQuestion", "{\"BotName\": \"Max\"}", false, "question.wav cannot be used"}),
    [](const auto& info) { return std::string(info.param.name); });

// A WAV file of one channel of 16-bit silence at the given rate.
void WriteSilentWav(const std::filesystem::path& file, int rate, int frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    const std::vector<short> silence(static_cast<std::size_t>(frames), 0);
    sf_writef_short(out, silence.data(), frames);
    sf_close(out);
}

// Hostile or mistaken inputs of every kind end before anything starts, with one line and status 2.
TEST_F(HeadlessSessionTest, InputsThatCannotWorkAreRefusedWithStatusTwoAndOneLine) {
    std::ofstream(Path("profile.json")) << R"({"BotName": "Max"})";
    ASSERT_TRUE(Speak("hello", Path("question.wav")));
    WriteSilentWav(Path("one-hertz.wav"), 1, 20);
    const std::string profile = Path("profile.json").string();
    const std::string question = Path("question.wav").string();
    const std::string out = Path("out").string();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--headless", "--profile", "/dev/zero", "--say", question, "--out", out}, "/dev/zero is not a regular file"},
        {{"--headless", "--profile", profile, "--say", Path("one-hertz.wav").string(), "--out", out},
         "its rate of 1 Hz cannot be resampled to 16000 Hz"},
        // A folder that exists but takes no files (even for root).
        {{"--headless", "--profile", profile, "--say", question, "--out", "/proc"}, "/proc cannot be written"},
        {{"--settings", "/dev/urandom"}, "is not a regular file"},
        {{"--turn-seconds", "nan"}, "--turn-seconds: must be a number from 1 to 3600 seconds, not \"nan\""},
        {{"--turn-seconds", "inf"}, "--turn-seconds"},
        {{"--start-up-seconds", "1e308"}, "--start-up-seconds"},
        {{"--start-up-seconds", "-5"}, "--start-up-seconds"},
        {{"--turn-seconds", "soon"}, "--turn-seconds"},
        {{"--no-such-flag"}, "--no-such-flag"},
        {{"--say", question}, "--headless"},
        {{"--headless", "--ui-script", profile, "--say", question}, "--say and --ask need --out DIR"},
        {{"--headless", "--ui-script", Path("no-such.ui").string()}, "no-such.ui cannot be read"},
        {{"--headless", "--profile", profile, "--ask", "  ", "--out", out}, "the typed question \"  \" is blank"},
        {{"--headless", "--profile", profile, "--ask", std::string(501, 'a'), "--out", out},
         "is longer than 500 characters"},
        {{"--headless", "--profile", profile, "--ask", "caf\xC3", "--out", out}, "is not UTF-8 text"},
        {{"--ask", "hello"}, "--headless"},
    };
    for (const auto& c : cases) {
        const Outcome run = Spawn(App(c.args), directory.Path());
        EXPECT_EQ(run.status, 2) << c.message << ": " << run.err;
        EXPECT_THAT(Lines(run.err), SizeIs(1)) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_FALSE(std::filesystem::exists(Path("data"))) << c.message << ": nothing started";
    }
    // A data folder that is a file, or lies under one.
    for (const std::string& data : {profile, profile + "/data"}) {
        const Outcome run =
            Spawn({COMPANION_APP, "--headless", "--data-dir", data, "--profile", profile, "--ask", "hi", "--out", out},
                  directory.Path());
        EXPECT_EQ(run.status, 2) << data << ": " << run.err;
        EXPECT_THAT(Lines(run.err), SizeIs(1)) << run.err;
        EXPECT_THAT(run.err, HasSubstr(profile + " is a file, not a folder"));
    }
}

// A ui-script is read the way a profile is: only a regular file of a stated size. A folder used to
// run nothing and pass, /dev/zero to grow without end, a FIFO without a writer to block for ever;
// each run is bounded, so a program that blocks fails here instead of hanging the test.
TEST_F(HeadlessSessionTest, AUiScriptThatIsNoRegularFileIsRefusedWithOneLineAndStatusTwo) {
    const auto fifo = Path("script.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(Path("scripts"));
    for (const std::string& script : {Path("scripts").string(), std::string("/dev/zero"), fifo.string()}) {
        const Outcome run =
            SpawnWithin(App({"--headless", "--ui-script", script}), directory.Path(), std::chrono::seconds(30));
        EXPECT_FALSE(run.timedOut) << script << ": still running after 30 s";
        EXPECT_EQ(run.status, 2) << script << ": " << run.err;
        EXPECT_THAT(Lines(run.err), SizeIs(1)) << run.err;
        EXPECT_THAT(run.err, HasSubstr("the ui-script " + script + " is not a regular file")) << run.err;
        EXPECT_THAT(run.out, IsEmpty());
        EXPECT_FALSE(std::filesystem::exists(Path("data"))) << script << ": nothing started";
    }
}

// --profile stores the profile for the player of the data folder: a second run signs that player in
// again (the session kept in the folder), so the backend still has one player, who keeps what it
// holds for them.
TEST_F(HeadlessSessionTest, TwoProfileRunsOnOneDataFolderAreOnePlayer) {
    std::ofstream(Path("profile.json")) << R"({"BotName": "Max", "PlayerName": "Ana", "Language": "English"})";
    std::ofstream(Path("started.ui")) << "expect active BotConfigurationMenu false within 30\n"
                                         "expect active LoadingScreen false within 30\n";
    for (int run = 1; run <= 2; ++run) {
        const Outcome started = Spawn(
            App({"--headless", "--profile", Path("profile.json").string(), "--ui-script", Path("started.ui").string()}),
            directory.Path());
        ASSERT_EQ(started.status, 0) << "run " << run << ": " << started.err << started.out;
        EXPECT_EQ(PlayerCount(Path("data") / "backend.db"), 1) << "after run " << run;
    }
}

// A normal start says nothing alarming: a stand-in for a service this build has none of, or a
// location the lookup does not know, is information, not an error.
TEST_F(HeadlessSessionTest, ANormalStartLogsNoErrorOrException) {
    ASSERT_TRUE(Speak("what is the weather like today", Path("weather.wav")));
    const Outcome run = Spawn(App({"--headless", "--profile", COMPANION_PROFILE, "--say", Path("weather.wav").string(),
                                   "--out", Path("out").string()}),
                              directory.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string logged = FileContent(Path("data") / "companion.log");
    ASSERT_THAT(logged, HasSubstr("PlayerID: ")) << "the log of the run is there";
    for (std::string line : Lines(logged + "\n" + run.err)) {
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_THAT(line, Not(HasSubstr("error"))) << line;
        EXPECT_THAT(line, Not(HasSubstr("exception"))) << line;
    }
}

// A greeting whose synthesis fails (here espeak-ng cannot find its data) leaves no voice file: an
// empty scripted-N.wav looked like a spoken line.
TEST_F(HeadlessSessionTest, AGreetingThatCouldNotBeSpokenLeavesNoVoiceFile) {
    // Spanish is espeak-ng's, whose data the run is denied.
    std::ofstream(Path("profile.json")) << R"({"BotName": "Max", "PlayerName": "Ana", "Language": "Espa\u00f1ol"})";
    std::ofstream(Path("greeted.ui")) << "expect active BotConfigurationMenu false within 30\nwait 3\n";
    std::filesystem::create_directories(Path("no-voices"));
    const Outcome run = SpawnWithin(
        {COMPANION_APP, "--data-dir", Path("data").string(), "--headless", "--profile", Path("profile.json").string(),
         "--ui-script", Path("greeted.ui").string(), "--out", Path("out").string()},
        directory.Path(), std::chrono::minutes(2), {"ESPEAK_DATA_PATH=" + Path("no-voices").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Max says: \"")) << "the greeting was told";
    EXPECT_THAT(FileContent(Path("data") / "companion.log"), HasSubstr("espeak-ng could not start"))
        << "its synthesis failed";
    EXPECT_FALSE(std::filesystem::exists(Path("out") / "scripted-1.wav"));
    EXPECT_THAT(run.out, Not(HasSubstr("scripted-1.wav"))) << "no voice is offered to listen to";
}

TEST_F(HeadlessSessionTest, HelpStatesTheRangeOfEveryNumberFlag) {
    const Outcome run = Spawn({COMPANION_APP, "--help"}, directory.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, HasSubstr("--turn-seconds FLOAT:a number from 1 to 3600 seconds"));
    EXPECT_THAT(run.out, HasSubstr("--start-up-seconds FLOAT:a number from 1 to 3600 seconds"));
    EXPECT_THAT(run.out, HasSubstr("at most 1 MiB"));
}

// Silence asks nothing: the run says so, and leaves no empty voice file behind.
TEST_F(HeadlessSessionTest, ASilentQuestionSaysNothingWasHeardAndLeavesNoVoiceFile) {
    std::ofstream(Path("profile.json")) << R"({"BotName": "Max", "PlayerName": "Ana", "Language": "English"})";
    WriteSilentWav(Path("silence.wav"), 16000, 16000);
    const Outcome run = Spawn(App({"--headless", "--profile", Path("profile.json").string(), "--say",
                                   Path("silence.wav").string(), "--out", Path("out").string()}),
                              directory.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("turn 1: no speech was recognised in"));
    // The companion's first-meeting line, then the turn's.
    EXPECT_THAT(Lines(run.out), SizeIs(2));
    EXPECT_FALSE(std::filesystem::exists(Path("out") / "turn-1.wav"));
}

// A question can be typed instead of spoken, in a language the local recognizer has no model for:
// the embedded backend answers in Spanish, the voice is written, the turn is reported as typed.
TEST_F(HeadlessSessionTest, ATypedQuestionInSpanishIsAnsweredInSpanishAndSpoken) {
    std::ofstream(Path("profile.json")) << R"({"BotName": "Max", "PlayerName": "Ana", "Language": "Espa\u00f1ol"})";
    const Outcome run = Spawn(App({"--headless", "--profile", Path("profile.json").string(), "--ask",
                                   "\u00bfC\u00f3mo te llamas?", "--out", Path("out").string()}),
                              directory.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_THAT(lines, SizeIs(2)) << run.out;
    const auto turn = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(turn["input"], "typed");
    EXPECT_EQ(turn["heard"], "\u00bfC\u00f3mo te llamas?");
    EXPECT_THAT(turn["answer"].get<std::string>(), HasSubstr("Me llamo Max"));
    EXPECT_TRUE(turn["timings_ms"]["release_to_text"].is_null()) << "nothing was recognised";
    EXPECT_TRUE(turn["timings_ms"]["release_to_first_audio"].is_number());
    const Decoded voice = Decode(Path("out") / "turn-1.wav");
    ASSERT_GT(voice.rate, 0);
    EXPECT_GT(voice.samples.size(), static_cast<std::size_t>(voice.rate)) << "more than a second of speech";
    const float peak = std::accumulate(voice.samples.begin(), voice.samples.end(), 0.0f,
                                       [](float best, float sample) { return std::max(best, std::fabs(sample)); });
    EXPECT_GT(peak, 0.05f);
}

// Typed and spoken questions run in the order their flags were given, each reported as what it was.
TEST_F(HeadlessSessionTest, TypedAndSpokenQuestionsRunInTheOrderGiven) {
    ASSERT_TRUE(Speak("what is the weather like today", Path("weather.wav")));
    const Outcome run =
        Spawn(App({"--headless", "--profile", COMPANION_PROFILE, "--ask", "what is your name", "--say",
                   Path("weather.wav").string(), "--ask", "tell me a joke", "--out", Path("out").string()}),
              directory.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<nlohmann::json> turns;
    for (const auto& line : Lines(run.out)) {
        auto parsed = nlohmann::json::parse(line);
        if (parsed.contains("input")) turns.push_back(std::move(parsed));
    }
    ASSERT_THAT(turns, SizeIs(3)) << run.out;
    EXPECT_EQ(turns[0]["input"], "typed");
    EXPECT_EQ(turns[0]["heard"], "what is your name");
    EXPECT_EQ(turns[1]["input"], "spoken");
    EXPECT_THAT(turns[1]["heard"].get<std::string>(), HasSubstr("weather"));
    EXPECT_EQ(turns[2]["input"], "typed");
    EXPECT_EQ(turns[2]["heard"], "tell me a joke");
    for (const char* voice : {"turn-1.wav", "turn-2.wav", "turn-3.wav"})
        EXPECT_TRUE(std::filesystem::exists(Path("out") / voice)) << voice;
}

// The question, then silence: a user who keeps holding the button long after asking. The recognizer
// hears the end of the sentence and the turn ends by itself while the button is held; the hold goes
// on past the short-silence threshold (30 s after the answer ended), which is no silence.
void PadWithSilence(const std::filesystem::path& in, const std::filesystem::path& out, double seconds) {
    const Decoded question = Decode(in);
    ASSERT_EQ(question.channels, 1);
    SF_INFO info{};
    info.samplerate = question.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(out.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples = question.samples;
    samples.resize(samples.size() + static_cast<std::size_t>(seconds * question.rate), 0.0f);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

TEST_F(HeadlessSessionTest, AButtonHeldLongAfterTheQuestionHearsNoSilencePromptAndReportsTheAnswer) {
    ASSERT_TRUE(Speak("what is the weather like today", Path("weather.wav"))) << "espeak-ng must be installed";
    PadWithSilence(Path("weather.wav"), Path("held.wav"), 43.0);

    const Outcome run = Spawn(App({"--headless", "--profile", COMPANION_PROFILE, "--say", Path("held.wav").string(),
                                   "--out", Path("out").string()}),
                              directory.Path());

    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_THAT(lines, SizeIs(2)) << "the greeting and the turn, no scripted line while held:\n" << run.out;
    EXPECT_EQ(nlohmann::json::parse(lines.front()).at("scripted"), "NiceToMeetYou");
    const auto turn = nlohmann::json::parse(lines.back());
    EXPECT_THAT(turn.at("heard").get<std::string>(), HasSubstr("weather"));
    const std::string answer = turn.at("answer").get<std::string>();
    EXPECT_THAT(answer, Not(IsEmpty()));
    for (const auto& prompt : ScriptedLines::areYouStilThereLines) EXPECT_NE(answer, prompt);
    EXPECT_TRUE(turn.at("timings_ms").at("synthesis").is_number());
    EXPECT_FALSE(std::filesystem::exists(Path("out") / "scripted-2.wav"));
    EXPECT_FALSE(Decode(Path("out") / "turn-1.wav").samples.empty());
}

// A profile language the local engine has no model for is said at once, not after every press fails.
TEST_F(HeadlessSessionTest, AProfileLanguageWithoutALocalModelIsSaidAtTheStart) {
    std::ofstream(Path("profile.json")) << R"({"BotName": "Max", "PlayerName": "Ana", "Language": "Espa\u00f1ol"})";
    ASSERT_TRUE(Speak("hola", Path("question.wav")));
    const Outcome run =
        Spawn(App({"--headless", "--profile", Path("profile.json").string(), "--say", Path("question.wav").string(),
                   "--out", Path("out").string(), "--start-up-seconds", "20"}),
              directory.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("(es-ES) cannot be recognised: no local speech model for it is installed"));
    EXPECT_THAT(run.err, HasSubstr("--ask TEXT")) << "and how to talk to it all the same";
    EXPECT_THAT(run.out, IsEmpty());
}

// Without --json a person reads the run: what was played and heard, the answer and its feeling,
// where its voice is and how to listen, how to talk to the companion; the developer's lines are in
// the run's log, not on the terminal.
TEST_F(HeadlessSessionTest, APersonsRunTellsTheTurnAndKeepsTheDevelopersLinesInTheLog) {
    ASSERT_TRUE(Speak("what is the weather like today", Path("weather.wav")));
    const std::string voice = (Path("out") / "turn-1.wav").string();
    const Outcome run = Spawn({COMPANION_APP, "--data-dir", Path("data").string(), "--headless", "--profile",
                               COMPANION_PROFILE, "--say", Path("weather.wav").string(), "--out", Path("out").string()},
                              directory.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out,
                HasSubstr("Turn 1: played " + Path("weather.wav").string() + "\n  heard:  \"what is the weather"));
    EXPECT_THAT(run.out, HasSubstr("\n  answer: \""));
    EXPECT_THAT(run.out, HasSubstr("(feeling: "));
    EXPECT_THAT(run.out, HasSubstr("voice:  " + voice + "  (listen: aplay " + voice));
    EXPECT_THAT(run.out, HasSubstr("arecord -f S16_LE -r 16000 -c 1 q.wav"));
    EXPECT_THAT(run.out, HasSubstr("--say q.wav"));
    EXPECT_THAT(run.out, Not(HasSubstr("{\"")));
    for (const char* developer : {"MicrofoneName", "Push notifications", "geo data", "[app]"}) {
        EXPECT_THAT(run.out, Not(HasSubstr(developer)));
        EXPECT_THAT(run.err, Not(HasSubstr(developer)));
    }
    std::ifstream log(Path("data") / "companion.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_THAT(logged, HasSubstr("MicrofoneName name:WAV file"));
    EXPECT_THAT(logged, HasSubstr("[app] "));
}

TEST_F(HeadlessSessionTest, HelpExplainsEveryFlag) {
    const Outcome run = Spawn({COMPANION_APP, "--help"}, directory.Path());
    EXPECT_EQ(run.status, 0);
    for (const char* flag :
         {"--headless", "--profile", "--say", "--out", "--data-dir", "--backend-url", "--turn-seconds",
          "--start-up-seconds", "--speech-engine", "--json", "--verbose", "--ui-script"}) {
        EXPECT_THAT(run.out, HasSubstr(flag));
    }
}

}  // namespace
}  // namespace companion
