// The companion program with the engines people run themselves, against loopback fakes of them
// that this test starts: an OpenAI-compatible speech server (transcription and speech routes), a
// chat server behind the embedded backend, and the cloud speech service at --cloud-speech-url.
// Questions are tones (the fakes transcribe whatever they are told to); the program's JSON lines
// and voice files are read back, and so is every file it leaves, for keys.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/headless/ProgramRun.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"

// A namespace of its own: the headless test sources are compiled together in the sanitizer builds.
namespace companion::engines_program {
namespace {

using test::FileContent;
using test::Outcome;
using test::Spawn;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using Request = LoopbackHttpServer::Request;
using Answer = LoopbackHttpServer::Answer;

// Each service has a key of its own, so a request carrying the wrong one shows up in the header
// checks, and ExpectNoFileHolds can search for each by its text.
constexpr const char* SpeechKey = "sk-fake-speech-7f3a9c";
constexpr const char* TranscriptionKey = "sk-fake-whisper-41d2e8";
constexpr const char* ChatKey = "sk-fake-chat-a95b07";
constexpr const char* CloudKey = "fake-cloud-key-c0ffee";
constexpr int VoiceRate = 24000;
// 24000 / 2 = 12000 samples, which is also the least that ExpectTheFakesVoice accepts in a voice
// file.
constexpr int VoiceSamples = VoiceRate / 2;

// The fake's voice: half a second of a 300 Hz tone.
float VoiceSample(int i) { return 0.25f * static_cast<float>(std::sin(2.0 * 3.14159265 * 300.0 * i / VoiceRate)); }

// Builds a mono 16-bit PCM WAVE file in memory: a 44-byte header, then the tone. The sample count
// is a parameter so that the speech route can also produce an oversized but well-formed file.
std::string VoiceWav(int samples = VoiceSamples) {
    // Appends the low bytes of the value, least significant first, as RIFF needs. 24000 is 0x5DC0,
    // so four bytes come out as C0 5D 00 00.
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string file = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus
    // two per sample. For 12000 samples that is 24036, in a file of 24044 bytes.
    put(file, 36u + static_cast<std::uint32_t>(samples) * 2, 4);
    file += "WAVEfmt ";
    // The format chunk is 16 bytes long: PCM, one channel, the sample rate, bytes per second
    // (24000 * 2 = 48000), bytes per frame (2) and bits per sample. Order and widths are fixed by
    // the format, and a reader would misread the file if one changed.
    put(file, 16, 4);
    put(file, 1, 2);
    put(file, 1, 2);
    put(file, VoiceRate, 4);
    put(file, VoiceRate * 2, 4);
    put(file, 2, 2);
    put(file, 16, 2);
    file += "data";
    put(file, static_cast<std::uint32_t>(samples) * 2, 4);
    for (int i = 0; i < samples; ++i) {
        // The tone's peak of 0.25 becomes about 8192. Going through int16_t and then uint16_t
        // keeps the two's complement bits of negative samples.
        put(file, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(VoiceSample(i) * 32767.0f))), 2);
    }
    return file;
}

Answer Reply(int status, const std::string& body, const std::string& type) {
    Answer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = type;
    return answer;
}

// How a fake fails when told to by a keyword of the question: the same kinds on every route, with
// the route's own idea of garbage and of too much.
std::optional<Answer> Failure(const std::string& text, const std::string& garbage, const std::string& huge) {
    // The keywords are tried in this order and the first one found anywhere in the text wins. Text
    // without a keyword gives nullopt, which callers take as permission to answer normally.
    if (text.find("401") != std::string::npos) return Reply(401, R"({"error":"bad key"})", "application/json");
    if (text.find("429") != std::string::npos) {
        auto answer = Reply(429, R"({"error":"slow down"})", "application/json");
        answer.headers = {{"Retry-After", "1"}};
        return answer;
    }
    if (text.find("500") != std::string::npos) return Reply(500, "overloaded", "text/plain");
    if (text.find("garbage") != std::string::npos) return Reply(200, garbage, "text/html");
    if (text.find("huge") != std::string::npos) return Reply(200, huge, "application/octet-stream");
    if (text.find("dropped") != std::string::npos) {
        // The status is 200 and the body is marked to be cut off, so the client sees a failure of
        // the connection and not an HTTP error.
        auto answer = Reply(200, garbage + garbage, "application/json");
        answer.cutOff = true;
        return answer;
    }
    return std::nullopt;
}

// The engines' fakes on one loopback server: the transcription route answers the transcripts in
// order (a transcript naming a failure fails), the chat route echoes the question (failing when it
// names a failure after "chat"), the speech route speaks VoiceWav (failing when the line names a
// failure after "speech"); the cloud routes hear the cloud transcript and speak VoiceWav.
class EngineFakes {
public:
    // Registers the routes before the program is started. The transcription handler captures this,
    // so the object has to stay where it was built while the server can still call it.
    explicit EngineFakes(std::vector<std::string> transcripts) : transcripts_(transcripts.begin(), transcripts.end()) {
        server.Handle("POST", "/v1/audio/transcriptions", [this](const Request&) {
            std::string text;
            {
                std::lock_guard lock(mutex_);
                // Each request uses up one transcript, so the list must follow the order of the
                // questions. Once it is empty, further requests get a reply holding a single
                // space.
                if (!transcripts_.empty()) {
                    text = transcripts_.front();
                    transcripts_.pop_front();
                }
            }
            // Only a leading "!" makes transcription itself fail. A transcript such as "chat 500"
            // passes through here as ordinary text and fails later, on the chat route. The result
            // of Failure is dereferenced unchecked, so what follows the "!" must contain one of
            // its keywords. The huge reply is valid JSON with 100 KiB of text, so its size is the
            // only thing unusual about it.
            if (text.starts_with("!")) {
                return *Failure(text, "<html>hello</html>", R"({"text":")" + std::string(100 * 1024, 'a') + R"("})");
            }
            // The text is sent with a leading space, while the tests expect "heard" without it, so
            // they also check that the program trims it.
            return Reply(200, nlohmann::json{{"text", " " + text}}.dump(), "application/json");
        });
        server.Handle("POST", "/v1/chat/completions", [](const Request& request) {
            const auto body = nlohmann::json::parse(request.body);
            // The second call of a turn asks for the feeling in a few tokens.
            if (body.at("max_tokens") == 16) return Completion("Happy");
            const std::string question = body.at("messages").back().at("content");
            // Failure gets only the part from "chat " on, so keywords meant for another route do
            // not count here. "Ana: chat 500" is cut to "chat 500" and fails, while "Ana: speech
            // 500" is echoed and carries its keyword on to the speech route.
            const auto chat = question.find("chat ");
            if (chat != std::string::npos) {
                if (auto failure = Failure(question.substr(chat), "<html>gateway</html>",
                                           Completion(std::string(1536 * 1024, 'x')).body)) {
                    return *failure;
                }
            }
            // Echoes the question up to its first full stop, or whole when it has none, since find
            // then returns npos.
            return Completion("El modelo responde: " + question.substr(0, question.find('.')));
        });
        server.Handle("POST", "/v1/audio/speech", [](const Request& request) {
            const std::string input = nlohmann::json::parse(request.body).at("input");
            // The input is the chat route's echo, for example "El modelo responde: Ana: speech
            // 500", so a word in the question picks the failure two steps later. The huge reply is
            // a proper wave file of 2 Mi samples, a little over 4 MiB.
            const auto speech = input.find("speech ");
            if (speech != std::string::npos) {
                if (auto failure = Failure(input.substr(speech), "ID3 not a wave", VoiceWav(2 * 1024 * 1024))) {
                    return *failure;
                }
            }
            return Reply(200, VoiceWav(), "audio/wav");
        });
        // The cloud transcript is fixed and does not draw on transcripts_, so a test of the cloud
        // engine can pass an empty list.
        server.Handle("POST", "/speech/recognition/conversation/cognitiveservices/v1", [](const Request&) {
            return Reply(200, R"({"RecognitionStatus":"Success","DisplayText":"What is the weather like today?"})",
                         "application/json");
        });
        server.Handle("POST", "/cognitiveservices/v1",
                      [](const Request&) { return Reply(200, VoiceWav(), "audio/wav"); });
    }

    // For the OpenAI-style routes, which sit below /v1. The cloud routes do not, so the cloud test
    // passes the server's bare BaseUrl.
    std::string Base() const { return server.BaseUrl() + "/v1"; }
    // Returns copies in the order the server lists them. The tests rely on that order when they
    // match a request to its turn.
    std::vector<Request> On(const std::string& path) const {
        std::vector<Request> found;
        for (const auto& request : server.Requests())
            if (request.path == path) found.push_back(request);
        return found;
    }

    LoopbackHttpServer server;

private:
    static Answer Completion(const std::string& content) {
        // nlohmann reads a list of name and value pairs as an object, so the outermost braces
        // after "choices" are what make it an array with one element.
        return Reply(200,
                     nlohmann::json{{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}},
                                    {"usage", {{"prompt_tokens", 1}, {"completion_tokens", 1}, {"total_tokens", 2}}}}
                         .dump(),
                     "application/json");
    }

    std::mutex mutex_;
    std::deque<std::string> transcripts_;  // guarded by mutex_
};

struct Decoded {
    int rate = 0;
    std::vector<float> samples;
};

// Reads a whole voice file as floats. If it cannot be opened the result has rate 0 and no samples,
// so the caller's expectations fail with a message.
Decoded Decode(const std::filesystem::path& wav) {
    Decoded decoded;
    // libsndfile expects the structure to be zeroed before a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    if (file == nullptr) return decoded;
    decoded.rate = info.samplerate;
    decoded.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // The first resize makes room for what the header promises; this one shrinks to what was
    // really read, so a truncated file cannot pass with trailing zeros. sf_read_float scales
    // 16-bit samples to the range of -1 to 1, the scale VoiceSample uses.
    decoded.samples.resize(static_cast<std::size_t>(
        sf_read_float(file, decoded.samples.data(), static_cast<sf_count_t>(decoded.samples.size()))));
    sf_close(file);
    return decoded;
}

class EnginesProgramTest : public ::testing::Test {
protected:
    // A question: a little silence, 0.8 s of "speech" (a tone the voice detector takes for it),
    // and the silence that ends it. A notification shows for 3 s and a second one meanwhile is
    // dropped, so questions that each end in one last longer than that.
    void WriteQuestion(double seconds) const {
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(Path("question.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr);
        // The length must be at least 1.0 second, because the tone fills samples 3200 to 15999
        // whatever the length. At 1.8 seconds there are 28800 samples: 0.2 s of silence, 0.8 s of
        // tone and 0.8 s of silence. At 4.0 seconds the closing silence is 3 s.
        std::vector<short> samples(static_cast<std::size_t>(16000 * seconds), 0);
        for (std::size_t i = 3200; i < 3200 + 12800; ++i) {
            samples[i] = static_cast<short>(8000.0 * std::sin(2.0 * 3.14159265 * 220.0 * i / 16000.0));
        }
        sf_writef_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
        sf_close(out);
    }

    std::filesystem::path Path(const std::string& name) const { return directory.Path() / name; }

    // Writes a profile in which only the language varies and returns its path. The player name is
    // where "Ana: " in the chat tests' expected answers comes from.
    std::string Profile(const std::string& language) {
        const auto file = Path("profile-" + language + ".json");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the program is given its path.
        std::ofstream(file) << nlohmann::json{
            {"BotName", "Max"},
            {"PlayerName", "Ana"},
            {"RelationDesc", "friend"},
            {"RelationDesc_loc", "friend"},
            {"ChoosenBotTraits", {"Funny", "Kind"}},
            {"ChoosenBotTraits_loc", {"Funny", "Kind"}},
            {"UsedAvatartName", "Ava"},
            {"Language", language}}.dump();
        return file.string();
    }

    // The companion with `turns` questions; the turn lines of its JSON output.
    std::vector<nlohmann::json> Run(const std::string& language, std::size_t turns, std::vector<std::string> flags,
                                    std::vector<std::string> environment, double questionSeconds = 1.8) {
        WriteQuestion(questionSeconds);
        std::vector<std::string> arguments{COMPANION_APP,         "--json",     "--data-dir",
                                           Path("data").string(), "--headless", "--profile",
                                           Profile(language),     "--out",      Path("out").string()};
        // Every turn plays the same recording. What makes the questions differ is the fake's list
        // of transcripts, not the sound.
        for (std::size_t turn = 0; turn < turns; ++turn) {
            arguments.push_back("--say");
            arguments.push_back(Path("question.wav").string());
        }
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        // The outcome is kept in the fixture, so a test can check the exit status and print the
        // program's output after the turn lines have been returned.
        run = Spawn(arguments, directory.Path(), std::move(environment));
        std::vector<nlohmann::json> lines;
        std::istringstream out(run.out);
        for (std::string line; std::getline(out, line);) {
            // With exceptions off, a line that is not JSON parses to a discarded value, which is
            // not an object, and is skipped. JSON lines without "heard" are not turns and are
            // skipped too.
            const auto json = nlohmann::json::parse(line, nullptr, false);
            if (json.is_object() && json.contains("heard")) lines.push_back(json);
        }
        return lines;
    }

    // Every file the run left (its data folder with the log, its voice files, what it printed).
    void ExpectNoFileHolds(const std::vector<std::string>& secrets) const {
        // Files are counted because the search would pass on an empty folder as well. At least six
        // must have been read for the absence of keys to mean anything.
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(directory.Path())) {
            if (!entry.is_regular_file()) continue;
            ++files;
            const std::string content = FileContent(entry.path());
            for (const auto& secret : secrets) {
                EXPECT_EQ(content.find(secret), std::string::npos) << entry.path() << " holds a key";
            }
        }
        EXPECT_GT(files, 5u) << "the run left its log, settings and voice files";
    }

    // Voice files are numbered from 1, while the turns returned by Run are indexed from 0: the
    // file of turns[0] is turn-1.wav.
    bool VoiceFileExists(std::size_t turn) const {
        return std::filesystem::exists(Path("out") / ("turn-" + std::to_string(turn) + ".wav"));
    }

    // The voice file of a turn holds the fake's audio, sample for sample.
    void ExpectTheFakesVoice(std::size_t turn) const {
        const Decoded voice = Decode(Path("out") / ("turn-" + std::to_string(turn) + ".wav"));
        EXPECT_EQ(voice.rate, VoiceRate);
        // This has to be fatal, as the loop below reads up to sample 11931. A longer file is
        // accepted, and what follows the fake's half second is not compared.
        ASSERT_GE(voice.samples.size(), static_cast<std::size_t>(VoiceSamples));
        // The tone repeats every 24000 / 300 = 80 samples. A step of 97 moves 17 samples further
        // into the cycle each time, so the 124 samples compared cover every phase of it. The
        // tolerance leaves room for the rounding to 16 bits.
        for (int i = 0; i < VoiceSamples; i += 97) {
            ASSERT_NEAR(voice.samples[static_cast<std::size_t>(i)], VoiceSample(i), 1e-3) << "sample " << i;
        }
    }

    TemporaryDirectory directory;
    Outcome run;
};

TEST_F(EnginesProgramTest, ASpanishProfileHearsWhatTheServerTranscribesAndSpeaksItsAudio) {
    // Both servers know the same transcripts, so the words heard would be right even if the audio
    // went to the wrong one. The checks on the requests each server received are what prove the
    // routing.
    EngineFakes speech({"¿Qué tiempo hace hoy?", "Cuéntame un chiste"});
    EngineFakes transcription({"¿Qué tiempo hace hoy?", "Cuéntame un chiste"});
    const auto turns = Run("Español", 2,
                           {"--speech-engine", "openai", "--speech-server", speech.Base(), "--transcription-server",
                            transcription.Base(), "--speech-model", "kokoro", "--transcription-model", "whisper-1"},
                           {std::string("COMPANION_SPEECH_SERVER_KEY=") + SpeechKey,
                            std::string("COMPANION_TRANSCRIPTION_SERVER_KEY=") + TranscriptionKey});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_THAT(turns, SizeIs(2)) << run.out;
    EXPECT_EQ(turns[0].at("heard"), "¿Qué tiempo hace hoy?");
    EXPECT_EQ(turns[1].at("heard"), "Cuéntame un chiste");
    for (std::size_t turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn + 1);
        EXPECT_THAT(turns[turn].at("answer").get<std::string>(), Not(IsEmpty()));
        EXPECT_TRUE(turns[turn].at("notification").is_null());
        ExpectTheFakesVoice(turn + 1);
    }

    // The transcription server must get its own key and not the speech server's, and the profile's
    // "Español" must arrive as the language code "es".
    const auto heard = transcription.On("/v1/audio/transcriptions");
    ASSERT_THAT(heard, SizeIs(2)) << "one request per utterance";
    for (const auto& request : heard) {
        EXPECT_EQ(request.Header("Authorization"), std::string("Bearer ") + TranscriptionKey);
        EXPECT_EQ(request.Field("language")->content, "es");
        EXPECT_EQ(request.Field("model")->content, "whisper-1");
        EXPECT_EQ(request.Field("response_format")->content, "json");
        // Bytes 22 to 27 of a wave header hold the channel count and the sample rate, least
        // significant byte first: 01 00 is one channel and 80 3E 00 00 is 0x3E80 = 16000. The
        // length 6 is passed because the literal contains zero bytes and would otherwise end at
        // the first of them.
        EXPECT_EQ(request.Field("file")->content.substr(22, 6), std::string("\x01\x00\x80\x3e\x00\x00", 6))
            << "16 kHz mono";
    }
    EXPECT_THAT(transcription.On("/v1/audio/speech"), IsEmpty());
    // The greeting and the two answers.
    const auto spoken = speech.On("/v1/audio/speech");
    ASSERT_THAT(spoken, SizeIs(3));
    EXPECT_THAT(speech.On("/v1/audio/transcriptions"), IsEmpty());
    for (std::size_t i = 0; i < spoken.size(); ++i) {
        const auto body = nlohmann::json::parse(spoken[i].body);
        EXPECT_EQ(spoken[i].Header("Authorization"), std::string("Bearer ") + SpeechKey);
        EXPECT_EQ(body.at("model"), "kokoro");
        EXPECT_EQ(body.at("response_format"), "wav");
        EXPECT_THAT(body.at("instructions").get<std::string>(), HasSubstr("Speak"));
        // The first request is the greeting, which belongs to no turn, so request i carries the
        // answer of turns[i - 1].
        if (i > 0) {
            EXPECT_EQ(body.at("input"), turns[i - 1].at("answer"));
        }
    }
    ExpectNoFileHolds({SpeechKey, TranscriptionKey});
}

TEST_F(EnginesProgramTest, TheChatServerAnswersAndEachOfItsFailuresEndsTheTurnWithTryAgain) {
    // The questions double as instructions to the fake. They have no leading "!", so they are
    // transcribed normally and the failure happens on the chat route. No transcription server is
    // named, and the questions still have to be heard, through the speech server.
    const std::vector<std::string> questions{"chat 500",  "chat 401",     "chat 429", "chat garbage",
                                             "chat huge", "chat dropped", "hola"};
    EngineFakes fakes(questions);
    const auto turns = Run("Español", questions.size(),
                           {"--speech-engine", "openai", "--speech-server", fakes.Base(), "--chat-server", fakes.Base(),
                            "--chat-model", "fake-model"},
                           {std::string("COMPANION_CHAT_API_KEY=") + ChatKey}, 4.0);
    ASSERT_THAT(turns, SizeIs(questions.size())) << run.out << run.err;
    // The loop stops before the last question, which names no failure and is checked on its own to
    // show that the program still works after six failed turns.
    for (std::size_t turn = 0; turn + 1 < questions.size(); ++turn) {
        SCOPED_TRACE(questions[turn]);
        EXPECT_EQ(turns[turn].at("heard"), questions[turn]);
        EXPECT_EQ(turns[turn].at("answer"), "");
        EXPECT_EQ(turns[turn].at("notification"), "TryAgain");
    }
    // The chat route echoes "Ana: hola" behind its prefix. The "Happy" from the second call is the
    // feeling and must not show up in the answer.
    EXPECT_EQ(turns.back().at("answer"), "El modelo responde: Ana: hola");
    EXPECT_TRUE(turns.back().at("notification").is_null());
    ExpectTheFakesVoice(questions.size());

    const auto chats = fakes.On("/v1/chat/completions");
    // One call for each failed turn, two (the answer and its feeling) for the last.
    ASSERT_THAT(chats, SizeIs(questions.size() + 1));
    for (const auto& request : chats) {
        EXPECT_EQ(request.Header("Authorization"), std::string("Bearer ") + ChatKey);
        EXPECT_EQ(nlohmann::json::parse(request.body).at("model"), "fake-model");
    }
    ExpectNoFileHolds({ChatKey});
}

TEST_F(EnginesProgramTest, EachTranscriptionFailureEndsThePressAndTheNextQuestionIsHeard) {
    // The leading "!" makes the transcription route itself fail, one kind for each press. The text
    // after it must be a keyword known to Failure.
    const std::vector<std::string> transcripts{"!401", "!429", "!500", "!garbage", "!huge", "!dropped", "hola"};
    EngineFakes fakes(transcripts);
    const auto turns =
        Run("Español", transcripts.size(), {"--speech-engine", "openai", "--speech-server", fakes.Base()},
            {std::string("COMPANION_SPEECH_SERVER_KEY=") + SpeechKey}, 4.0);
    // A press whose transcription failed still prints a turn line, with "heard" empty, so the
    // number of lines equals the number of questions.
    ASSERT_THAT(turns, SizeIs(transcripts.size())) << run.out << run.err;
    for (std::size_t turn = 0; turn + 1 < transcripts.size(); ++turn) {
        SCOPED_TRACE(transcripts[turn]);
        EXPECT_EQ(turns[turn].at("heard"), "");
        EXPECT_FALSE(VoiceFileExists(turn + 1));
        // A lost connection is checked and, the network being there, the press ends with nothing
        // heard; any other failure tells the user to try again.
        if (transcripts[turn] == "!dropped") {
            EXPECT_TRUE(turns[turn].at("notification").is_null());
        } else {
            EXPECT_EQ(turns[turn].at("notification"), "TryAgain");
        }
    }
    // No chat server is given in this test, so the answer's wording is left open and only its
    // presence is checked.
    EXPECT_EQ(turns.back().at("heard"), "hola");
    EXPECT_THAT(turns.back().at("answer").get<std::string>(), Not(IsEmpty()));
    // Failed turns keep their number, so the only voice file expected here is that of turn 7.
    ExpectTheFakesVoice(transcripts.size());
    ExpectNoFileHolds({SpeechKey});
}

TEST_F(EnginesProgramTest, EachSpeechFailureLeavesTheAnswerUnspokenAndTheNextIsSpoken) {
    // The keyword travels through the whole chain: it is transcribed, echoed by the chat route and
    // then found by the speech route in the line it is asked to speak.
    const std::vector<std::string> questions{"speech 500",  "speech 401",     "speech garbage",
                                             "speech huge", "speech dropped", "hola"};
    EngineFakes fakes(questions);
    const auto turns =
        Run("English", questions.size(),
            {"--speech-engine", "openai", "--speech-server", fakes.Base(), "--chat-server", fakes.Base()},
            {std::string("COMPANION_SPEECH_SERVER_KEY=") + SpeechKey});
    ASSERT_THAT(turns, SizeIs(questions.size())) << run.out << run.err;
    for (std::size_t turn = 0; turn + 1 < questions.size(); ++turn) {
        SCOPED_TRACE(questions[turn]);
        EXPECT_EQ(turns[turn].at("heard"), questions[turn]);
        // The feeling comes from the chat server's second call, so having one shows that the chat
        // stage succeeded and that the empty answer is due to the speech stage alone.
        EXPECT_TRUE(turns[turn].at("feeling").is_string()) << "the chat answered";
        EXPECT_EQ(turns[turn].at("answer"), "") << "nothing was spoken";
        EXPECT_FALSE(VoiceFileExists(turn + 1));
    }
    EXPECT_EQ(turns.back().at("answer"), "El modelo responde: Ana: hola");
    ExpectTheFakesVoice(questions.size());
    ExpectNoFileHolds({SpeechKey});
}

TEST_F(EnginesProgramTest, TheCloudSpeechUrlTakesTheAppToTheFakeService) {
    // The list is empty because the cloud recognition route returns its own fixed sentence.
    EngineFakes fakes({});
    const auto turns = Run("English", 1,
                           {"--speech-engine", "cloud", "--cloud-speech-region", "westeurope", "--cloud-speech-url",
                            fakes.server.BaseUrl()},
                           {std::string("COMPANION_SPEECH_API_KEY=") + CloudKey});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_THAT(turns, SizeIs(1)) << run.out;
    EXPECT_EQ(turns[0].at("heard"), "What is the weather like today?");
    EXPECT_THAT(turns[0].at("answer").get<std::string>(), Not(IsEmpty()));
    ExpectTheFakesVoice(1);

    const auto heard = fakes.On("/speech/recognition/conversation/cognitiveservices/v1");
    // The number of recognition requests is left open: one must have arrived, and the first is
    // examined for the key and for "English" sent as "en-us".
    ASSERT_THAT(heard, Not(IsEmpty()));
    EXPECT_EQ(heard[0].Header("Ocp-Apim-Subscription-Key"), CloudKey);
    EXPECT_EQ(heard[0].QueryValue("language"), "en-us");
    const auto spoken = fakes.On("/cognitiveservices/v1");
    ASSERT_THAT(spoken, SizeIs(2)) << "the greeting and the answer";
    // Index 1 is the answer, after the greeting. The body must be SSML, unlike the JSON sent to
    // the OpenAI-style speech route.
    EXPECT_THAT(spoken[1].body, HasSubstr("<speak"));
    ExpectNoFileHolds({CloudKey});
}

TEST_F(EnginesProgramTest, HelpNamesEverySettingAndTheKeysVariables) {
    // Run is not used, as no questions or fake servers are needed; asking for help has to exit
    // with status 0 by itself.
    const Outcome help = Spawn({COMPANION_APP, "--help"}, directory.Path());
    ASSERT_EQ(help.status, 0);
    for (const char* named : {"--chat-server", "--chat-model", "--speech-engine", "openai", "--speech-server",
                              "--speech-model", "--transcription-server", "--transcription-model", "--cloud-speech-url",
                              "--cloud-speech-region", "COMPANION_CHAT_API_KEY", "COMPANION_SPEECH_SERVER_KEY",
                              "COMPANION_TRANSCRIPTION_SERVER_KEY", "COMPANION_SPEECH_API_KEY"}) {
        EXPECT_THAT(help.out, HasSubstr(named));
    }
    // The search text is lower case with a hyphen before it and a space after it, as a flag ending
    // in "-key" would appear. The environment variables listed above end in "_KEY" and do not
    // match.
    EXPECT_THAT(help.out, Not(HasSubstr("-key "))) << "a key is never a flag";
}

}  // namespace
}  // namespace companion::engines_program
