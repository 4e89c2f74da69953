// The companion-backend program itself: --help from the build, the listening line, a clean stop on
// SIGTERM, acknowledged writes that survive SIGKILL, and recovery from a real full disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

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
