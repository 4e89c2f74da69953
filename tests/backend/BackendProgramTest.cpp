// The companion-backend program itself: --help from the build, the listening line, a clean stop on
// SIGTERM, and acknowledged writes that survive SIGKILL.

#include "tests/backend/BackendProcess.h"
#include "tests/backend/BackendTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>

namespace companion::testing {
namespace {

using ::testing::HasSubstr;

TEST(BackendProgramTest, HelpWorksFromTheBuild)
{
    BackendProcess program({"--help"});
    const std::string help = program.RestOfOutput();
    const int status = program.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_THAT(help, HasSubstr("--listen"));
    EXPECT_THAT(help, HasSubstr("--responder"));
    EXPECT_THAT(help, HasSubstr("COMPANION_OPENAI_API_KEY"));
}

TEST(BackendProgramTest, PrintsTheListeningLineAndStopsCleanlyOnSigterm)
{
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

TEST(BackendProgramTest, AcknowledgedWritesSurviveSigkill)
{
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
            const auto saved = client.Put("/cloud/items/item-" + std::to_string(i), Bearer(json["accessToken"]),
                                          nlohmann::json{{"value", "value ă " + std::to_string(i)}}.dump(),
                                          "application/json");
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
    const auto signIn = client.Post("/auth/anonymous", nlohmann::json{{"sessionToken", sessionToken}}.dump(),
                                    "application/json");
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

} // namespace
} // namespace companion::testing

namespace companion::testing {
namespace {

// The file size limit stands in for a full disk: past it, writes fail as on a full disk (EFBIG,
// which SQLite reports like ENOSPC), and raising it again is space coming back.
void LimitFileSize(pid_t pid, rlim_t bytes)
{
    rlimit limit{};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
}

TEST(BackendProgramTest, AFullDiskNeverWedgesTheServer)
{
    // Past the limit the kernel would also raise SIGXFSZ; the child inherits it ignored.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGXFSZ, &ignore, &previous);
    TemporaryFolder folder;
    const std::string database = (folder.Path() / "b.db").string();
    BackendProcess program({"--listen", "127.0.0.1:0", "--db", database});
    ::sigaction(SIGXFSZ, &previous, nullptr);
    const int port = program.Port();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    const auto signIn = client.Post("/auth/anonymous", "{}", "application/json");
    ASSERT_TRUE(signIn && signIn->status == 200);
    const auto json = ParseJson(signIn->body);
    const std::string access = json["accessToken"];
    const std::string session = json["sessionToken"];
    const auto put = [&](const std::string& key, std::size_t bytes) {
        const auto answer = client.Put("/cloud/items/" + key, Bearer(access),
                                       nlohmann::json{{"value", std::string(bytes, 'v')}}.dump(), "application/json");
        return answer ? answer->status : -1;
    };
    ASSERT_EQ(put("kept", 1000), 204);

    std::uintmax_t used = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        used = std::max(used, entry.file_size());
    }
    LimitFileSize(program.Pid(), used + 256 * 1024);
    int full = 0;
    for (int i = 0; i < 40 && full == 0; ++i) {
        full = put("big-" + std::to_string(i), 200 * 1024) == 500 ? 1 : 0;
    }
    ASSERT_EQ(full, 1) << "the limit never filled";
    // While full, reads still answer.
    const auto whileFull = client.Get("/cloud/items/kept", Bearer(access));
    ASSERT_TRUE(whileFull);
    EXPECT_EQ(whileFull->status, 200);

    LimitFileSize(program.Pid(), RLIM_INFINITY);
    EXPECT_EQ(put("after", 1000), 204);
    const auto again = client.Post("/auth/anonymous", nlohmann::json{{"sessionToken", session}}.dump(), "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    const auto read = client.Get("/cloud/items/kept", Bearer(access));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);

    // Full again and killed there; the restarted server signs in and reads once space is back.
    LimitFileSize(program.Pid(), 1);
    EXPECT_EQ(put("lost", 200 * 1024), 500);
    program.Signal(SIGKILL);
    program.Wait();
    BackendProcess restarted({"--listen", "127.0.0.1:0", "--db", database});
    const int restartedPort = restarted.Port();
    ASSERT_GT(restartedPort, 0);
    httplib::Client second("127.0.0.1", restartedPort);
    const auto renewed =
        second.Post("/auth/anonymous", nlohmann::json{{"sessionToken", session}}.dump(), "application/json");
    ASSERT_TRUE(renewed);
    ASSERT_EQ(renewed->status, 200);
    const auto kept = second.Get("/cloud/items/after", Bearer(ParseJson(renewed->body)["accessToken"]));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 200);
}

} // namespace
} // namespace companion::testing
