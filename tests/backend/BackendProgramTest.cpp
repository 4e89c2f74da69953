// The companion-backend program itself: --help from the build, the listening line, a clean stop on
// SIGTERM, acknowledged writes that survive SIGKILL, requests answered while nobody reads its log,
// and recovery from a real full disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "backend/NonBlockingLogSink.h"
#include "platform/json/Json.h"
#include "tests/backend/AppChatRequest.h"
#include "tests/backend/BackendProcess.h"
#include "tests/backend/BackendTestSupport.h"
#include "tests/backend/SmallDisk.h"

namespace companion::testing {
namespace {

using ::testing::HasSubstr;

TEST(BackendProgramTest, HelpWorksFromTheBuild) {
    BackendProcess program({"--help"});
    const std::string help = program.RestOfOutput();
    const int status = program.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_THAT(help, HasSubstr("--listen"));
    EXPECT_THAT(help, HasSubstr("--responder"));
    EXPECT_THAT(help, HasSubstr("COMPANION_OPENAI_API_KEY"));
}

TEST(BackendProgramTest, PrintsTheListeningLineAndStopsCleanlyOnSigterm) {
    TemporaryFolder folder;
    BackendProcess program({"--listen", "127.0.0.1:0", "--db", (folder.Path() / "b.db").string()});
    const int port = program.Port();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    const auto probe = client.Get("/oauth2/v3/certs");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    client.stop();
    program.Signal(SIGTERM);
    const int status = program.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BackendProgramTest, AcknowledgedWritesSurviveSigkill) {
    constexpr int writes = 60;
    TemporaryFolder folder;
    const std::string database = (folder.Path() / "b.db").string();
    std::string sessionToken;
    std::string playerId;
    {
        BackendProcess program({"--listen", "127.0.0.1:0", "--db", database});
        const int port = program.Port();
        ASSERT_GT(port, 0);
        httplib::Client client("127.0.0.1", port);
        const auto signIn = client.Post("/auth/anonymous", "{}", "application/json");
        ASSERT_TRUE(signIn && signIn->status == 200);
        const auto json = ParseJson(signIn->body);
        sessionToken = json["sessionToken"];
        playerId = json["playerId"];
        for (int i = 0; i < writes; ++i) {
            const auto saved =
                client.Put("/cloud/items/item-" + std::to_string(i), Bearer(json["accessToken"]),
                           nlohmann::json{{"value", "value ă " + std::to_string(i)}}.dump(), "application/json");
            ASSERT_TRUE(saved && saved->status == 204) << i;
        }
        // Killed right after the last acknowledgement: no shutdown, no checkpoint.
        program.Signal(SIGKILL);
        const int status = program.Wait();
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    BackendProcess restarted({"--listen", "127.0.0.1:0", "--db", database});
    const int port = restarted.Port();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    const auto signIn =
        client.Post("/auth/anonymous", nlohmann::json{{"sessionToken", sessionToken}}.dump(), "application/json");
    ASSERT_TRUE(signIn && signIn->status == 200);
    const auto json = ParseJson(signIn->body);
    EXPECT_EQ(json["playerId"], playerId);
    int present = 0;
    for (int i = 0; i < writes; ++i) {
        const auto loaded = client.Get("/cloud/items/item-" + std::to_string(i), Bearer(json["accessToken"]));
        ASSERT_TRUE(loaded);
        if (loaded->status == 200 && ParseJson(loaded->body)["value"] == "value ă " + std::to_string(i)) {
            ++present;
        }
    }
    EXPECT_EQ(present, writes);
}

// A loopback port that refuses connections while this lives: bound, never listening.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Waits at most the bound for the pipe to hold something; returns how many bytes it holds.
int WaitForBytes(int fd, std::chrono::milliseconds bound) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(bound.count())) <= 0) {
        return 0;
    }
    int held = 0;
    ::ioctl(fd, FIONREAD, &held);
    return held;
}

// A log destination that never reads holds up no request, nor the stop. Stderr is a one-page pipe
// nobody reads; every chat turn logs its upstream failure (the chat server's port refuses). With
// the pipe full and then the log's queue, turns and the probe are still answered, each within the
// client's bound. Once the pipe is read again, every line has either arrived whole or been counted
// in the report of dropped lines. Filled once more, the program still stops on SIGTERM.
TEST(BackendProgramTest, AnUnreadLogNeverHoldsUpRequestsNorTheStop) {
    TemporaryFolder folder;
    RefusingPort chatServer;
    ASSERT_GT(chatServer.Port(), 0);
    BackendProcess program(
        {"--listen", "127.0.0.1:0", "--db", (folder.Path() / "b.db").string(), "--responder", "openai", "--openai-url",
         "http://127.0.0.1:" + std::to_string(chatServer.Port()) + "/v1", "--threads", "2"},
        4096);
    const int port = program.Port();
    ASSERT_GT(port, 0);
    ASSERT_GE(program.ErrorPipe(), 0);
    // What the program said before its listening line (that no API key is set).
    int said = 0;
    ::ioctl(program.ErrorPipe(), FIONREAD, &said);
    std::string before(static_cast<std::size_t>(said), '\0');
    ASSERT_EQ(::read(program.ErrorPipe(), before.data(), before.size()), said);
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(20));
    const auto signIn = client.Post("/auth/anonymous", "{}", "application/json");
    ASSERT_TRUE(signIn && signIn->status == 200);
    const std::string token = ParseJson(signIn->body)["accessToken"];
    const std::string chat = Json::Write(MakeAppChatRequest({}));
    const auto turn = [&] {
        const auto answer = client.Post("/OpenAiChat", Bearer(token), chat, "application/json");
        return answer ? answer->status : -1;
    };

    // The first turn's line shows how many turns fill the pipe and the queue twice over.
    ASSERT_EQ(turn(), 502);
    const int lineBytes = WaitForBytes(program.ErrorPipe(), std::chrono::seconds(20));
    ASSERT_GT(lineBytes, 0) << "the first turn logged nothing";
    const int turns =
        1 + 2 * static_cast<int>((program.ErrorPipeBytes() + NonBlockingLogSink::DefaultCapacityBytes) / lineBytes);
    const auto fill = [&](int from) {
        for (int i = from; i < turns; ++i) {
            ASSERT_EQ(turn(), 502) << "turn " << i << " of " << turns;
            if (i % 100 == 0) {
                const auto probe = client.Get("/oauth2/v3/certs");
                ASSERT_TRUE(probe && probe->status == 200) << "probe after turn " << i;
            }
        }
    };
    fill(1);
    if (HasFatalFailure()) {
        return;
    }

    // Reading again: the lines left in the pipe and the queue, and the count of those dropped.
    const std::regex dropped(R"(^warning: (\d+) log lines were dropped )");
    std::string text;
    int logged = 0;
    int droppedLines = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (logged + droppedLines < turns && std::chrono::steady_clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (WaitForBytes(program.ErrorPipe(), left) <= 0) {
            break;
        }
        char buffer[65536];
        const auto got = ::read(program.ErrorPipe(), buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        text.append(buffer, static_cast<std::size_t>(got));
        for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n')) {
            const std::string line = text.substr(0, end);
            text.erase(0, end + 1);
            std::smatch match;
            if (std::regex_search(line, match, dropped)) {
                droppedLines += std::stoi(match[1].str());
            } else {
                EXPECT_THAT(line,
                            ::testing::StartsWith("error: companion-backend: POST /OpenAiChat upstream failure: "));
                ++logged;
            }
        }
    }
    EXPECT_GT(droppedLines, 0) << "no line was dropped, so the log never was full";
    EXPECT_EQ(logged + droppedLines, turns) << logged << " lines arrived, " << droppedLines << " were dropped";
    EXPECT_TRUE(text.empty()) << "a line cut short: " << text;

    fill(0);
    client.stop();
    program.Signal(SIGTERM);
    const auto status = program.WaitFor(std::chrono::seconds(20));
    ASSERT_TRUE(status) << "still running 20 s after SIGTERM";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace companion::testing

namespace companion::testing {
namespace {

// One player's view of a running backend, for the full-disk test.
class DiskClient {
public:
    explicit DiskClient(int port) : client_("127.0.0.1", port) {}

    // The status of a sign-in (with a session token or without); remembers the tokens on success.
    int SignIn(const std::string& session = "") {
        const auto answer =
            client_.Post("/auth/anonymous", session.empty() ? "{}" : nlohmann::json{{"sessionToken", session}}.dump(),
                         "application/json");
        if (!answer) {
            return -1;
        }
        if (answer->status == 200) {
            const auto json = ParseJson(answer->body);
            access = json["accessToken"];
            this->session = json["sessionToken"];
        } else {
            lastError = ParseJson(answer->body).value("error", "");
        }
        return answer->status;
    }
    int Put(const std::string& key, std::size_t bytes) {
        const auto answer = client_.Put("/cloud/items/" + key, Bearer(access),
                                        nlohmann::json{{"value", std::string(bytes, 'v')}}.dump(), "application/json");
        return answer ? answer->status : -1;
    }
    // The status of a read, and whether it gave back the whole value of a Put of `bytes`.
    int Get(const std::string& key, std::size_t bytes) {
        const auto answer = client_.Get("/cloud/items/" + key, Bearer(access));
        if (!answer) {
            return -1;
        }
        if (answer->status == 200 && ParseJson(answer->body)["value"] != std::string(bytes, 'v')) {
            return 0;
        }
        return answer->status;
    }

    std::string access;
    std::string session;
    std::string lastError;

private:
    httplib::Client client_;
};

// Writes large items until the disk is full (an answer 500) and then takes the last free bytes
// with a file of its own, so nothing at all is left. Returns how many items went in.
int FillWithItems(DiskClient& client, const SmallDisk& disk, const std::string& prefix) {
    int stored = 0;
    for (int i = 0; i < 64; ++i) {
        const int status = client.Put(prefix + std::to_string(i), 256 * 1024);
        if (status != 204) {
            EXPECT_EQ(status, 500);
            break;
        }
        ++stored;
    }
    disk.Fill(prefix + "-rest");
    EXPECT_LT(disk.FreeBytes(), 64 * 1024u);
    return stored;
}

// While the disk is full: a large write fails cleanly with 500 and the error body and leaves
// nothing behind, and reads still answer. A small write may still fit in log space the database
// reuses; if it does not, it fails the same clean way.
void ExpectCleanFailuresWhileFull(DiskClient& player, int port, const std::string& small) {
    EXPECT_EQ(player.Put("refused", 512 * 1024), 500);
    EXPECT_EQ(player.Get("refused", 512 * 1024), 404);
    DiskClient newcomer(port);
    const int signIn = newcomer.SignIn();
    EXPECT_TRUE(signIn == 200 || (signIn == 500 && newcomer.lastError == "internal_error"))
        << signIn << " " << newcomer.lastError;
    DiskClient again(port);
    const int renewed = again.SignIn(player.session);
    EXPECT_TRUE(renewed == 200 || (renewed == 500 && again.lastError == "internal_error"))
        << renewed << " " << again.lastError;
    const int written = player.Put(small, 1000);
    ASSERT_TRUE(written == 204 || written == 500) << written;
    EXPECT_EQ(player.Get(small, 1000), written == 204 ? 200 : 404);
    EXPECT_EQ(player.Get("kept", 1000), 200);
}

// Once space is back: a new player and a returning one sign in, write and read.
void ExpectEverythingWorks(DiskClient& player, int port, const std::string& key) {
    DiskClient newcomer(port);
    EXPECT_EQ(newcomer.SignIn(), 200);
    EXPECT_EQ(newcomer.Put("mine", 1000), 204);
    EXPECT_EQ(newcomer.Get("mine", 1000), 200);
    EXPECT_EQ(player.SignIn(player.session), 200);
    EXPECT_EQ(player.Get("kept", 1000), 200);
    EXPECT_EQ(player.Put(key, 1000), 204);
    EXPECT_EQ(player.Get(key, 1000), 200);
}

// A real full disk: the database lives on a small tmpfs that the backend's own writes fill (the
// log of a WAL database grows until it is checkpointed), and then another file takes the rest.
// Space comes back when that other file and an old file beside the database are deleted, as an
// operator would. Then sign-in, writes and reads work again at once, and after a restart made
// while the disk was full.
TEST(BackendProgramTest, AFullDiskNeverWedgesTheServer) {
    TemporaryFolder folder;
    SmallDisk disk(folder.Path() / "disk", 6 * 1024 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs for the database here (" << disk.Error()
                     << "); this test needs root or CAP_SYS_ADMIN";
    }
    const std::string database = (disk.Path() / "b.db").string();
    // Room an operator can free later: an old file on the same disk.
    ASSERT_EQ(disk.Fill("old-logs", 2 * 1024 * 1024), 2 * 1024 * 1024u);

    BackendProcess program({"--listen", "127.0.0.1:0", "--db", database});
    const int port = program.Port();
    ASSERT_GT(port, 0);
    DiskClient player(port);
    ASSERT_EQ(player.SignIn(), 200);
    ASSERT_EQ(player.Put("kept", 1000), 204);

    const int first = FillWithItems(player, disk, "big");
    ASSERT_GT(first, 0) << "no item fitted";
    ExpectCleanFailuresWhileFull(player, port, "small");

    std::filesystem::remove(disk.Path() / "old-logs");
    std::filesystem::remove(disk.Path() / "big-rest");
    ExpectEverythingWorks(player, port, "after");
    for (int i = 0; i < first; ++i) {
        EXPECT_EQ(player.Get("big" + std::to_string(i), 256 * 1024), 200) << i;
    }

    // Full again, and the server killed there. The restart finds a full disk and a log to recover.
    ASSERT_EQ(disk.Fill("old-logs", 1024 * 1024), 1024 * 1024u);
    FillWithItems(player, disk, "more");
    program.Signal(SIGKILL);
    program.Wait();
    {
        BackendProcess restarted({"--listen", "127.0.0.1:0", "--db", database});
        const int restartedPort = restarted.Port();
        ASSERT_GT(restartedPort, 0) << "the server does not start on a full disk";
        DiskClient returning(restartedPort);
        returning.access = player.access;
        returning.session = player.session;
        ExpectCleanFailuresWhileFull(returning, restartedPort, "small-after-restart");

        std::filesystem::remove(disk.Path() / "old-logs");
        std::filesystem::remove(disk.Path() / "more-rest");
        ExpectEverythingWorks(returning, restartedPort, "after-restart");
        restarted.Signal(SIGTERM);
        restarted.Wait();
        player.session = returning.session;
    }

    // And once more from a clean stop, with space.
    BackendProcess again({"--listen", "127.0.0.1:0", "--db", database});
    const int againPort = again.Port();
    ASSERT_GT(againPort, 0);
    DiskClient back(againPort);
    back.session = player.session;
    ExpectEverythingWorks(back, againPort, "last");
    EXPECT_EQ(back.Get("after", 1000), 200);
    EXPECT_EQ(back.Get("after-restart", 1000), 200);
}

}  // namespace
}  // namespace companion::testing
