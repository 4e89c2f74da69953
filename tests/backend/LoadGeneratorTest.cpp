// LoadGenerator against an in-process backend: the bounded form of the load run (50 connections on
// the builtin chat and a cloud read, zero errors), and proof that errors are counted.

#include "backend/LoadGenerator.h"

#include <gtest/gtest.h>

#include "platform/json/Json.h"
#include "tests/backend/AppChatRequest.h"
#include "tests/backend/BackendTestSupport.h"

namespace companion::testing {
namespace {

// Drives LoadGenerator against a backend started in the same process. SetUp signs a player in,
// stores one cloud item and fills in settings that the tests may lower. Each test hands these to
// Run with a target holding method, path, body, token and expected status, then checks the
// returned report.
class LoadGeneratorTest : public BackendFixture {
protected:
    void SetUp() override {
        options_.threadCount = 64;
        StartBackend();
        player_ = SignIn();
        auto client = Client();
        // The cloud read target expects 200, so this 2000-character item must exist before a load
        // run starts.
        const auto saved = client.Put("/cloud/items/_playerBotConfiguration", Bearer(player_.accessToken),
                                      nlohmann::json{{"value", std::string(2000, 'p')}}.dump(), "application/json");
        ASSERT_TRUE(saved && saved->status == 204);
        settings_.port = port_;
        settings_.connections = 50;
        settings_.requestsPerConnection = 20;
    }

    SignedIn player_;
    LoadGenerator::Settings settings_;
};

TEST_F(LoadGeneratorTest, FiftyConnectionsOnChatAndCloudReadWithoutErrors) {
    const std::vector<LoadGenerator::Target> targets{
        {"POST", "/OpenAiChat", Json::Write(MakeAppChatRequest({.question = "how are you?"})), player_.accessToken,
         200},
        {"GET", "/cloud/items/_playerBotConfiguration", "", player_.accessToken, 200},
    };
    for (const auto& target : targets) {
        const auto report = LoadGenerator::Run(settings_, target);
        // Each target gets its own run: 50 connections times 20 requests make 1000, failed ones
        // included.
        EXPECT_EQ(report.requests, 50 * 20) << target.path;
        EXPECT_EQ(report.errors, 0) << target.path << ": " << report.firstError;
        EXPECT_LE(report.p50, report.p99);
        EXPECT_LE(report.p99, report.max);
    }
}

TEST_F(LoadGeneratorTest, CountsUnexpectedStatusesAsErrors) {
    settings_.connections = 4;
    settings_.requestsPerConnection = 5;
    // The token "wrong" draws a 401 where 200 is expected, so all 4 * 5 = 20 requests count as
    // errors too.
    const auto report =
        LoadGenerator::Run(settings_, {"GET", "/cloud/items/_playerBotConfiguration", "", "wrong", 200});
    EXPECT_EQ(report.requests, 20);
    EXPECT_EQ(report.errors, 20);
    EXPECT_EQ(report.firstError, "status 401");
}

}  // namespace
}  // namespace companion::testing
