// The companion-backend program itself: --help from the build, the listening line, a clean stop on
// SIGTERM, and acknowledged writes that survive SIGKILL.

#include "tests/backend/BackendProcess.h"
#include "tests/backend/BackendTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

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
