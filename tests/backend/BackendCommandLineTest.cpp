// BackendCommandLine: flags into options, keys only from the environment, clear errors, --help.

#include "backend/BackendCommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "ProjectInfo.h"

namespace companion {
namespace {

using ::testing::HasSubstr;

// Checks how command lines become options without touching the real process environment. Each test
// hands its arguments to Parse, which puts a program name in front and supplies a map-backed
// lookup for environment variables. The result is then judged by its exitCode first: empty means
// the run may go on and the options count, 0 goes with --help and --version, and 2 marks a usage
// error whose message names the flag. The lookup owns a copy of the map, so it outlives the call
// that built it, and a name missing from the map gives nullopt instead of an empty string.
BackendCommandLine::Environment FakeEnvironment(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// Takes args by value, so inserting the program name at index 0, where argv has it, leaves the
// caller's list unchanged. Without a second argument both key variables count as unset.
BackendCommandLine::Result Parse(std::vector<std::string> args, std::map<std::string, std::string> environment = {}) {
    args.insert(args.begin(), "companion-backend");
    return BackendCommandLine::Parse(args, FakeEnvironment(std::move(environment)));
}

TEST(BackendCommandLineTest, ReadsEveryFlagAndTheKeysFromTheEnvironment) {
    const auto result = Parse({"--listen",
                               "127.0.0.1:9000",
                               "--db",
                               "/tmp/b.db",
                               "--responder",
                               "openai",
                               "--openai-url",
                               "http://127.0.0.1:5000/v1",
                               "--openai-model",
                               "local-model",
                               "--openai-timeout",
                               "2.5",
                               "--speech-region",
                               "westeurope",
                               "--token-lifetime",
                               "60",
                               "--session-lifetime",
                               "600",
                               "--threads",
                               "16",
                               "--geo-country",
                               "Spain",
                               "--geo-country-code",
                               "ES",
                               "--geo-timezone",
                               "Europe/Madrid"},
                              {{"COMPANION_OPENAI_API_KEY", "sk-env"}, {"COMPANION_SPEECH_API_KEY", "speech-env"}});
    // The exit code is an optional, so this tests for absence, not for zero: a result that ended
    // with code 0, as --help does, would fail here too.
    ASSERT_FALSE(result.exitCode) << result.message;
    const BackendOptions& o = result.options;
    EXPECT_EQ(o.host, "127.0.0.1");
    EXPECT_EQ(o.port, 9000);
    EXPECT_EQ(o.databasePath, "/tmp/b.db");
    EXPECT_EQ(o.responder, BackendOptions::Responder::OpenAi);
    EXPECT_EQ(o.openAi.url, "http://127.0.0.1:5000/v1");
    EXPECT_EQ(o.openAi.model, "local-model");
    // The flag is given in seconds and may have a fraction, which must survive the conversion: 2.5
    // becomes 2500 ms.
    EXPECT_EQ(o.openAi.timeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(o.openAi.apiKey, "sk-env");
    EXPECT_EQ(o.speech.region, "westeurope");
    EXPECT_EQ(o.speech.apiKey, "speech-env");
    EXPECT_EQ(o.accessTokenLifetime, std::chrono::seconds(60));
    EXPECT_EQ(o.sessionLifetime, std::chrono::seconds(600));
    EXPECT_EQ(o.threadCount, 16u);
    EXPECT_EQ(o.geo.country, "Spain");
    EXPECT_EQ(o.geo.countryCode, "ES");
    EXPECT_EQ(o.geo.timezone, "Europe/Madrid");
    // Nothing to warn about here, because the address is loopback and the key for the openai
    // responder is set; changing both gives two warnings.
    EXPECT_TRUE(result.warnings.empty());
}

TEST(BackendCommandLineTest, DefaultsListenOnLoopbackWithTheBuiltinResponder) {
    const auto result = Parse({"--db", "b.db"});
    ASSERT_FALSE(result.exitCode) << result.message;
    // Only --db was passed, so every value checked from here on is a default.
    EXPECT_EQ(result.options.host, "127.0.0.1");
    EXPECT_EQ(result.options.port, 8787);
    EXPECT_EQ(result.options.responder, BackendOptions::Responder::Builtin);
    EXPECT_EQ(result.options.accessTokenLifetime, std::chrono::seconds(3600));
    EXPECT_EQ(result.options.speech.region, "local");
}

TEST(BackendCommandLineTest, ListenAddressForms) {
    // Ports 0 and 65535 are the two ends of the accepted range. An IPv6 host is written in
    // brackets so that its own colons can't be mistaken for the port separator, and the brackets
    // are stripped from the stored host.
    const std::vector<std::tuple<std::string, std::string, int>> good{
        {"127.0.0.1:0", "127.0.0.1", 0}, {"[::1]:8787", "::1", 8787}, {"localhost:65535", "localhost", 65535}};
    for (const auto& [text, host, port] : good) {
        const auto result = Parse({"--db", "b.db", "--listen", text});
        ASSERT_FALSE(result.exitCode) << text << ": " << result.message;
        EXPECT_EQ(result.options.host, host);
        EXPECT_EQ(result.options.port, port);
    }
    // In order: no colon, empty host, empty port, IPv6 without brackets, unclosed bracket, one
    // past the highest port, negative port, and trailing text after the digits.
    for (const std::string bad : {"8787", ":8787", "127.0.0.1:", "::1:80", "[::1:80", "h:65536", "h:-1", "h:80a"}) {
        const auto result = Parse({"--db", "b.db", "--listen", bad});
        EXPECT_EQ(result.exitCode, 2) << bad;
        EXPECT_THAT(result.message, HasSubstr("--listen")) << bad;
    }
}

TEST(BackendCommandLineTest, BadCommandLinesEndWithAClearMessage) {
    // Each case pairs arguments with the flag its message must name. The empty list fails because
    // --db is required, and a key passed as a flag is refused. For durations, 1e308 is a finite
    // double but far too large for a count of seconds, while nan and inf are spellings that number
    // parsers commonly accept, so they need a check of their own.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "--db"},
        {{"--db", "b.db", "--responder", "gpt"}, "--responder"},
        {{"--db", "b.db", "--openai-api-key", "sk-flag"}, "--openai-api-key"},
        {{"--db", "b.db", "--threads", "0"}, "--threads"},
        {{"--db", "b.db", "--token-lifetime", "soon"}, "--token-lifetime"},
        {{"--db", "b.db", "--token-lifetime", "1e308"}, "--token-lifetime"},
        {{"--db", "b.db", "--openai-timeout", "nan"}, "--openai-timeout"},
        {{"--db", "b.db", "--openai-timeout", "inf"}, "--openai-timeout"},
        {{"--db", "b.db", "--no-such-flag"}, "--no-such-flag"},
    };
    for (const auto& [args, flag] : cases) {
        const auto result = Parse(args);
        // Must be an ASSERT: the next check dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(result.exitCode) << flag;
        // A usage error is an input error: 2, never the command-line library's own codes.
        EXPECT_EQ(*result.exitCode, 2) << flag;
        EXPECT_THAT(result.message, HasSubstr(flag));
        EXPECT_THAT(result.message, HasSubstr("--help"));
    }
}

TEST(BackendCommandLineTest, HelpExplainsEveryFlagAndTheKeyVariables) {
    const auto result = Parse({"--help"});
    // Succeeds although --db is missing, so help takes precedence over the required flag. An empty
    // optional does not equal 0, so a parse that simply went on would fail here.
    ASSERT_EQ(result.exitCode, 0);
    // The last text is the form of the first output line, whose prefix BackendProcess::Port
    // matches to find the port.
    for (const char* text :
         {"--listen", "--db", "--responder", "--openai-url", "--openai-model", "--openai-timeout", "--speech-region",
          "--token-lifetime", "--session-lifetime", "--threads", "--geo-country", "--geo-country-code",
          "--geo-timezone", "COMPANION_OPENAI_API_KEY", "COMPANION_SPEECH_API_KEY", "listening on http://HOST:PORT"}) {
        EXPECT_THAT(result.message, HasSubstr(text));
    }
}

// Without --db, which every other run needs: help2man and a person's check ask only this.
TEST(BackendCommandLineTest, VersionPrintsTheProjectVersionAlone) {
    const auto result = Parse({"--version"});
    ASSERT_EQ(result.exitCode, 0);
    // Compares the whole message, so extra text or a missing final newline fails.
    EXPECT_EQ(result.message, std::string("companion-backend ") + COMPANION_VERSION + "\n");
}

TEST(BackendCommandLineTest, WarnsAboutANetworkAddressAndAMissingKey) {
    const auto result = Parse({"--db", "b.db", "--listen", "0.0.0.0:8787", "--responder", "openai"});
    // Warnings leave the exit code empty: the run goes on.
    ASSERT_FALSE(result.exitCode) << result.message;
    // Guards the indexing below, which also fixes the order: the missing key first, then the
    // address.
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_THAT(result.warnings[0], HasSubstr("COMPANION_OPENAI_API_KEY"));
    EXPECT_THAT(result.warnings[1], HasSubstr("0.0.0.0"));
}

TEST(BackendCommandLineTest, ReadsTheHttpLimitsAndAPostgresqlDatabase) {
    const auto defaults = Parse({"--db", "b.db"});
    ASSERT_FALSE(defaults.exitCode) << defaults.message;
    EXPECT_EQ(defaults.options.databasePath, "b.db");
    EXPECT_TRUE(defaults.options.databaseUrl.empty());
    EXPECT_EQ(defaults.options.http.headerBytes, 64u * 1024);
    EXPECT_EQ(defaults.options.http.bodyBytes, 1024u * 1024);

    // Sizes are in bytes and timeouts in seconds, so 0.25 is expected as 250 ms.
    const auto result =
        Parse({"--db", "postgresql://companion@/backend?host=/run/pg", "--max-header-bytes", "8192", "--max-body-bytes",
               "2048", "--header-timeout", "2.5", "--body-timeout", "7", "--idle-timeout", "0.25", "--max-connections",
               "50", "--max-connections-per-address", "5"});
    ASSERT_FALSE(result.exitCode) << result.message;
    const BackendOptions& options = result.options;
    EXPECT_EQ(options.databaseUrl, "postgresql://companion@/backend?host=/run/pg");
    EXPECT_TRUE(options.databasePath.empty());
    EXPECT_EQ(options.http.headerBytes, 8192u);
    EXPECT_EQ(options.http.bodyBytes, 2048u);
    EXPECT_EQ(options.http.headerTimeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(options.http.bodyTimeout, std::chrono::milliseconds(7000));
    EXPECT_EQ(options.http.idleTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(options.http.maxConnections, 50u);
    EXPECT_EQ(options.http.maxConnectionsPerAddress, 5u);

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--max-header-bytes", "10"}, std::vector<std::string>{"--idle-timeout", "0"},
          std::vector<std::string>{"--max-connections-per-address", "0"}}) {
        // Starts from an otherwise valid command line, so the bad limit is the only reason to
        // stop.
        std::vector<std::string> args{"--db", "b.db"};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_TRUE(Parse(args).exitCode.has_value()) << bad[0];
    }
}

}  // namespace
}  // namespace companion
