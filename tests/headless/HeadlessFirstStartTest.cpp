// A person's first starts of the companion program, end to end: the real program with its embedded
// backend (or companion-backend started here), a temporary data folder, the wizard driven by the
// ui-scripts in tests/data, questions spoken by espeak-ng here, and the companion's voice read back
// with libsndfile, an outside reader. Every wait is bounded: by the scripts' "within" and the
// program's own limits, and here by a deadline on the program's output.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/headless/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

using test::FileContent;
using test::Outcome;
using test::Spawn;

using ::testing::HasSubstr;
using ::testing::Not;

// A program started directly (no shell), its standard output read line by line through a pipe, its
// standard error in a file. Killed (by its own id) if the test leaves before it ends.
class Child {
public:
    Child(std::vector<std::string> arguments, const std::filesystem::path& errorFile, bool pipeOutput = true) {
        int fds[2] = {-1, -1};
        if (pipeOutput && ::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (pipeOutput) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | (pipeOutput ? O_TRUNC : O_APPEND), 0600);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pipeOutput) {
            ::close(fds[1]);
            out_ = fds[0];
        }
    }
    ~Child() {
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGTERM);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    // The next line of standard output; none at its end or when the deadline passes.
    std::optional<std::string> Line(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) return std::nullopt;
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t got = ::read(out_, chunk, sizeof chunk);
            if (got <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // Every remaining line, then the exit status (-1 when it did not exit normally).
    int Finish(std::vector<std::string>& lines, std::chrono::steady_clock::time_point deadline) {
        while (auto line = Line(deadline)) lines.push_back(*line);
        if (std::chrono::steady_clock::now() >= deadline && pid_ > 0) ::kill(pid_, SIGTERM);
        return Wait();
    }
    // Waits for it to end by itself.
    int Await() { return Wait(); }
    int Stop() {
        if (pid_ > 0 && !status_) ::kill(pid_, SIGTERM);
        return Wait();
    }

private:
    int Wait() {
        if (status_) return *status_;
        int raw = 0;
        status_ = (pid_ > 0 && ::waitpid(pid_, &raw, 0) == pid_ && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
        return *status_;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::optional<int> status_;
};

// A loopback port nothing listens on (now).
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// The loudness of a WAV file: its length in seconds and the RMS of its samples (full scale 1).
struct Loudness {
    double seconds = 0.0;
    double rms = 0.0;
};
Loudness Measure(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    if (in == nullptr) return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const auto read = sf_read_float(in, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(in);
    double sum = 0.0;
    for (sf_count_t i = 0; i < read; ++i)
        sum += samples[static_cast<std::size_t>(i)] * samples[static_cast<std::size_t>(i)];
    return {static_cast<double>(info.frames) / info.samplerate,
            read > 0 ? std::sqrt(sum / static_cast<double>(read)) : 0.0};
}

class HeadlessFirstStartTest : public ::testing::Test {
protected:
    std::filesystem::path Path(const std::string& name) const { return directory.Path() / name; }

    struct Run {
        int status = -1;
        std::vector<nlohmann::json> lines;
        std::string err;
        // The lines of one kind: expects ("expect"), scripted lines ("scripted"), turns ("heard").
        std::string Told() const {
            std::string all = err;
            for (const auto& line : lines) all += "\n" + line.dump();
            return all;
        }
        std::vector<nlohmann::json> Of(const char* member) const {
            std::vector<nlohmann::json> found;
            for (const auto& line : lines)
                if (line.contains(member)) found.push_back(line);
            return found;
        }
    };

    // One start of the program on the test's data folder, its JSON lines parsed.
    Run Start(std::vector<std::string> arguments, const std::string& name) {
        arguments.insert(arguments.begin(),
                         {COMPANION_APP, "--json", "--headless", "--data-dir", Path("data").string()});
        Child child(arguments, Path(name + ".err"));
        Run run;
        std::vector<std::string> raw;
        run.status = child.Finish(raw, std::chrono::steady_clock::now() + std::chrono::minutes(3));
        run.err = FileContent(Path(name + ".err"));
        for (const auto& line : raw) {
            auto parsed = nlohmann::json::parse(line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << "standard output carries JSON lines only: " << line;
            if (!parsed.is_discarded()) run.lines.push_back(std::move(parsed));
        }
        return run;
    }

    // A script: one of tests/data, with lines added after it.
    std::string Script(const std::string& name, const std::string& file, const std::string& more = "") {
        std::ofstream(Path(name)) << (file.empty() ? std::string()
                                                   : FileContent(std::string(COMPANION_TEST_DATA) + "/" + file))
                                  << "\n"
                                  << more;
        return Path(name).string();
    }

    bool Speak(const std::string& text, const std::filesystem::path& wav) {
        Child espeak({"espeak-ng", "-v", "en-us", "-s", "150", "-w", wav.string(), "--", text}, Path("espeak.err"),
                     false);
        return espeak.Started() && espeak.Await() == 0 && std::filesystem::file_size(wav) > 44;
    }

    static void ExpectAllPassed(const Run& run, const std::string& what) {
        for (const auto& expect : run.Of("expect"))
            EXPECT_TRUE(expect.at("pass").get<bool>()) << what << ": " << expect.dump();
    }

    TemporaryDirectory directory;
};

// From an empty data folder: the wizard by script in Spanish (Next relabelled at once), the names,
// five traits, an avatar, Finish; the welcome panel and the spoken first-meeting line. A restart
// needs no wizard and greets. A third start turns the language back to English by script, then a
// spoken question is answered in English, as the companion, to the user by name.
TEST_F(HeadlessFirstStartTest, AFirstStartByScriptIsStoredAndTheNextStartsGreetAndAnswer) {
    const Run first =
        Start({"--ui-script",
               Script("first.ui", "wizard-first-run.ui", "expect active Canvas/InitialTutorial/Panel true within 20\n"),
               "--out", Path("out-1").string()},
              "first");
    ASSERT_EQ(first.status, 0) << first.Told();
    ExpectAllPassed(first, "first start");
    const auto expects = first.Of("expect");
    ASSERT_GE(expects.size(), 3u);
    EXPECT_EQ(expects.front().at("path"), "BotConfigurationMenu/TopBar/Counter");
    EXPECT_EQ(expects.front().at("actual"), "1/9");
    EXPECT_EQ(expects.back().at("path"), "Canvas/InitialTutorial/Panel");
    // The first-meeting line, in Spanish, spoken to its own file: speech, not silence.
    const auto scripted = first.Of("scripted");
    ASSERT_EQ(scripted.size(), 1u) << first.err;
    EXPECT_EQ(scripted.front().at("scripted"), "NiceToMeetYou");
    EXPECT_THAT(scripted.front().at("text").get<std::string>(), HasSubstr("conocerte"));
    const Loudness voice = Measure(Path("out-1") / "scripted-1.wav");
    EXPECT_GT(voice.seconds, 1.0);
    EXPECT_GT(voice.rms, 0.01);

    // The cloud store holds the profile: the restart shows no wizard page, and greets.
    const Run second = Start({"--ui-script",
                              Script("second.ui", "",
                                     "wait 3\n"
                                     "expect active LoadingScreen false\n"
                                     "expect active BotConfigurationMenu false\n"
                                     "expect active BotConfigurationMenu/LanguagePage false\n"),
                              "--out", Path("out-2").string()},
                             "second");
    ASSERT_EQ(second.status, 0) << second.Told();
    EXPECT_EQ(second.Of("expect").size(), 3u);
    ExpectAllPassed(second, "restart");
    const auto greeting = second.Of("scripted");
    ASSERT_EQ(greeting.size(), 1u) << second.err;
    EXPECT_EQ(greeting.front().at("scripted"), "Greetings");
    EXPECT_GT(Measure(Path("out-2") / "scripted-1.wav").rms, 0.01);

    // Back to English by script, then a spoken question.
    ASSERT_TRUE(Speak("what is your name", Path("name.wav"))) << "espeak-ng must be installed";
    const Run third = Start({"--ui-script", Script("third.ui", "wizard-edit-language.ui"), "--say",
                             Path("name.wav").string(), "--out", Path("out-3").string()},
                            "third");
    ASSERT_EQ(third.status, 0) << third.Told();
    ExpectAllPassed(third, "edit");
    const auto turns = third.Of("heard");
    ASSERT_EQ(turns.size(), 1u);
    const std::string heard = turns.front().at("heard");
    const std::string answer = turns.front().at("answer");
    EXPECT_THAT(heard, HasSubstr("what"));
    // The companion answers in English to the user by the name the wizard stored.
    EXPECT_THAT(answer, HasSubstr("Ana"));
    EXPECT_THAT(answer, Not(HasSubstr("¿"))) << "answered in Spanish: " << answer;
    // Asked its name, the embedded companion says the name the wizard stored. The local recognizer
    // hears espeak-ng's "name" as another word often enough ("day", "new ya") that the check is on
    // what was heard.
    if (heard.find("your name") != std::string::npos) {
        EXPECT_THAT(answer, HasSubstr("Max"));
    }
    EXPECT_GT(Measure(Path("out-3") / "turn-1.wav").rms, 0.01);
}

// Offline at the first start: the no-connection panel shows; the backend comes up while the app
// waits, the person presses Retry, and the wizard's first page follows without a restart.
TEST_F(HeadlessFirstStartTest, AnOfflineFirstStartShowsTheNoConnectionPanelAndRecoversWhenTheBackendComesUp) {
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const std::string backend = "http://127.0.0.1:" + std::to_string(port);
    Child app({COMPANION_APP, "--json", "--headless", "--data-dir", Path("data").string(), "--backend-url", backend,
               "--probe-url", backend + "/oauth2/v3/certs", "--ui-script",
               Script("offline.ui", "",
                      "expect active NoInternetConnectionScreen true within 30\n"
                      // Meanwhile the test starts the backend; then the person presses Retry.
                      "wait 3\n"
                      "click NoInternetConnectionScreen/RetryButton\n"
                      "expect text BotConfigurationMenu/TopBar/Counter \"1/9\" within 30\n"
                      "expect active NoInternetConnectionScreen false\n")},
              Path("app.err"));
    ASSERT_TRUE(app.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto offline = app.Line(deadline);
    ASSERT_TRUE(offline) << FileContent(Path("app.err"));
    const auto panel = nlohmann::json::parse(*offline);
    ASSERT_EQ(panel.at("pass"), true) << panel.dump();

    Child server(
        {COMPANION_BACKEND, "--listen", "127.0.0.1:" + std::to_string(port), "--db", Path("backend.db").string()},
        Path("backend.log"), false);
    ASSERT_TRUE(server.Started());
    std::vector<std::string> rest;
    const int status = app.Finish(rest, deadline);
    server.Stop();
    ASSERT_EQ(rest.size(), 2u) << FileContent(Path("app.err"));
    EXPECT_EQ(nlohmann::json::parse(rest[0]).at("pass"), true) << rest[0];
    EXPECT_EQ(nlohmann::json::parse(rest[1]).at("pass"), true) << rest[1];
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace companion
