// PostgresBackendStore on a real PostgreSQL server started for the test: two backend instances
// sharing one database serve the same players, an instance killed under write load loses no
// acknowledged write, a database that is not ours, or newer, is refused untouched, more threads
// than connections never get each other's answers, and a connection the server dropped is opened
// again.

#include "backend/PostgresBackendStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "backend/BackendServer.h"
#include "backend/PostgresError.h"
#include "backend/SecretToken.h"
#include "tests/backend/BackendProcess.h"
#include "tests/backend/BackendTestSupport.h"
#include "tests/backend/PostgresTestServer.h"

namespace companion::testing {
namespace {

using ::testing::HasSubstr;

// Checks the store at two levels: directly through its methods, and over HTTP through backends
// running in this process or in a child process. One PostgreSQL server lives as long as the suite,
// and each test creates a database under its own name there, which keeps the tests apart. Outcomes
// are read back through the store or the HTTP API, and in several tests also with SQL sent
// straight to the server, past the code under test.
class PostgresBackendStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new PostgresTestServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // Missing PostgreSQL binaries skip the test, while a server that is unavailable for
        // another reason fails it.
        if (server_->BinariesMissing()) {
            GTEST_SKIP() << server_->Problem();
        }
        ASSERT_TRUE(server_->Available()) << server_->Problem();
    }

    // A fresh database of the test's own.
    std::string Database(const std::string& name) {
        server_->CreateDatabase(name);
        return server_->Url(name);
    }

    // Returns the port the instance listens on. Instances given the same url share all their data
    // through that database.
    int StartInstance(BackendServer& instance, const std::string& url) {
        BackendOptions options;
        options.databaseUrl = url;
        options.threadCount = 4;
        return instance.Start(options);
    }

    static PostgresTestServer* server_;
};

PostgresTestServer* PostgresBackendStoreTest::server_ = nullptr;

// Without a session token the body is "{}" and a new player is made; with one, the player of that
// session signs in again. A failure is recorded without ending the test, and the caller gets empty
// fields.
SignedIn SignInAt(int port, const std::string& sessionToken = {}) {
    httplib::Client client("127.0.0.1", port);
    const std::string body = sessionToken.empty() ? "{}" : nlohmann::json{{"sessionToken", sessionToken}}.dump();
    const auto answer = client.Post("/auth/anonymous", body, "application/json");
    if (!answer || answer->status != 200) {
        ADD_FAILURE() << "sign-in failed";
        return {};
    }
    const auto json = ParseJson(answer->body);
    // The values fill SignedIn by position, so they must keep the order of its fields.
    return {json["playerId"], json["accessToken"], json["sessionToken"]};
}

TEST_F(PostgresBackendStoreTest, TwoInstancesServeTheSamePlayersAndKeepThemApart) {
    const std::string url = Database("shared");
    BackendServer first;
    BackendServer second;
    const int one = StartInstance(first, url);
    const int two = StartInstance(second, url);

    const SignedIn ana = SignInAt(one);
    const SignedIn bob = SignInAt(two);
    httplib::Client onFirst("127.0.0.1", one);
    httplib::Client onSecond("127.0.0.1", two);
    // Any byte a JSON string can hold, NUL included, comes back as it went in.
    const std::string value = std::string("profile ă\n\"x\"") + '\0' + "end";
    // The key contains slashes and "..", so it is encoded to stay a single path segment. Ana's
    // token was issued by the first instance, so this write also shows that the second accepts it.
    const auto saved = onSecond.Put("/cloud/items/" + EncodePathSegment("_player/../Bot"), Bearer(ana.accessToken),
                                    nlohmann::json{{"value", value}}.dump(), "application/json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 204) << saved->body;

    const auto loaded = onFirst.Get("/cloud/items/" + EncodePathSegment("_player/../Bot"), Bearer(ana.accessToken));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->status, 200) << loaded->body;
    EXPECT_EQ(ParseJson(loaded->body)["value"], value);

    // The session signs in again on the other instance as the same player.
    const SignedIn again = SignInAt(two, ana.sessionToken);
    EXPECT_EQ(again.playerId, ana.playerId);
    // Signing in again keeps the session token, so a client can go on using the one it stored.
    EXPECT_EQ(again.sessionToken, ana.sessionToken);

    // Bob is turned away on both instances, so the separation does not depend on where a player
    // signed in.
    for (httplib::Client* client : {&onFirst, &onSecond}) {
        const auto crossed =
            client->Get("/cloud/items/" + EncodePathSegment("_player/../Bot"), Bearer(bob.accessToken));
        ASSERT_TRUE(crossed);
        EXPECT_EQ(crossed->status, 404);
        // Only the arrival of an answer is checked here; the read of Ana's item after the loop
        // shows that Bob's delete did not touch it.
        const auto deleted =
            client->Delete("/cloud/items/" + EncodePathSegment("_player/../Bot"), Bearer(bob.accessToken));
        ASSERT_TRUE(deleted);
        const auto unknown = client->Get("/cloud/items/x", Bearer("not-a-token"));
        ASSERT_TRUE(unknown);
        EXPECT_EQ(unknown->status, 401);
    }
    const auto stillThere =
        onSecond.Get("/cloud/items/" + EncodePathSegment("_player/../Bot"), Bearer(again.accessToken));
    ASSERT_TRUE(stillThere);
    EXPECT_EQ(stillThere->status, 200);

    const auto removed = onFirst.Delete("/cloud/items/" + EncodePathSegment("_player/../Bot"), Bearer(ana.accessToken));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 204);
    // Read on the instance that did not perform the delete: it must not serve a value it remembers
    // from earlier.
    const auto gone = onSecond.Get("/cloud/items/" + EncodePathSegment("_player/../Bot"), Bearer(ana.accessToken));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 404);
}

TEST_F(PostgresBackendStoreTest, AnInstanceKilledUnderWriteLoadLosesNoAcknowledgedWrite) {
    const std::string url = Database("killed");
    // A separate process, because SIGKILL would otherwise end the test itself. Port 0 lets the
    // system choose a free port, which Port() reports.
    BackendProcess program({"--listen", "127.0.0.1:0", "--db", url});
    const int port = program.Port();
    ASSERT_GT(port, 0);
    const SignedIn player = SignInAt(port);

    constexpr int Writers = 4;
    std::mutex mutex;
    std::condition_variable progressed;
    std::map<std::string, std::string> acknowledged;  // guarded by mutex
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(std::chrono::seconds(10));
            // No upper bound: a writer stops at its first failed write, which the kill brings
            // about.
            for (int i = 0;; ++i) {
                // Writer and counter make each key unique, such as "w2-17", so no write replaces
                // another and each one can be checked alone.
                const std::string key = "w" + std::to_string(w) + "-" + std::to_string(i);
                const std::string value = "value " + key;
                const auto saved = client.Put("/cloud/items/" + key, Bearer(player.accessToken),
                                              nlohmann::json{{"value", value}}.dump(), "application/json");
                if (!saved || saved->status != 204) {
                    return;
                }
                // Recorded only after the 204. A write that was stored but whose answer got lost
                // is missing from the map, and the test makes no claim about it.
                std::lock_guard lock(mutex);
                acknowledged[key] = value;
                progressed.notify_all();
            }
        });
    }
    {
        std::unique_lock lock(mutex);
        // Waits for 200 confirmed writes, so the kill falls while the writers are busy and there
        // is enough to check.
        ASSERT_TRUE(progressed.wait_for(lock, std::chrono::seconds(60), [&] { return acknowledged.size() >= 200; }));
    }
    // SIGKILL cannot be caught, so the process gets no chance to flush or finish anything on its
    // way out.
    program.Signal(SIGKILL);
    program.Wait();
    // The writers end once their connections break. After the joins nobody else touches the map,
    // so it is read below without the lock.
    for (auto& writer : writers) {
        writer.join();
    }

    BackendServer survivor;
    const int other = StartInstance(survivor, url);
    httplib::Client client("127.0.0.1", other);
    int present = 0;
    for (const auto& [key, value] : acknowledged) {
        // The token came from the killed process; it works here because tokens are in the database
        // too.
        const auto loaded = client.Get("/cloud/items/" + key, Bearer(player.accessToken));
        ASSERT_TRUE(loaded);
        // The value is compared as well, so an item that is present with other content counts as
        // lost.
        if (loaded->status == 200 && ParseJson(loaded->body)["value"] == value) {
            ++present;
        }
    }
    EXPECT_EQ(present, static_cast<int>(acknowledged.size()));
}

TEST_F(PostgresBackendStoreTest, RefusesADatabaseThatIsNotOursOrNewerWithoutChangingIt) {
    const std::string foreign = Database("foreign_app");
    server_->Query("foreign_app", "CREATE TABLE orders (id INTEGER PRIMARY KEY); INSERT INTO orders VALUES (7)");
    // Joins the table names in sorted order into one string, so a table added or dropped by a
    // refused open changes the result.
    const auto tables = [&](const std::string& database) {
        return server_->Query(database,
                              "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables WHERE schemaname = "
                              "current_schema()");
    };
    try {
        // The constructor has to throw; reaching the line after it is the failure.
        PostgresBackendStore store(foreign);
        ADD_FAILURE() << "a foreign database was opened";
    } catch (const PostgresError& error) {
        EXPECT_THAT(error.what(), HasSubstr("not set up by companion-backend"));
    }
    EXPECT_EQ(tables("foreign_app"), "orders");

    const std::string newer = Database("newer_schema");
    {
        // The first open of an empty database sets up the schema. The block closes this store
        // before the version is changed underneath it.
        PostgresBackendStore store(newer);
        EXPECT_EQ(store.StoredSchemaVersion(), BackendStore::SchemaVersion);
    }
    // One above what this code knows, as a later release would leave it.
    server_->Query("newer_schema", "UPDATE companion_backend_schema SET version = version + 1");
    const std::string before = tables("newer_schema");
    try {
        PostgresBackendStore store(newer);
        ADD_FAILURE() << "a newer schema was opened";
    } catch (const PostgresError& error) {
        EXPECT_THAT(error.what(), HasSubstr("newer"));
    }
    EXPECT_EQ(tables("newer_schema"), before);
    // Still one above: the refused open did not write its own version back.
    EXPECT_EQ(server_->Query("newer_schema", "SELECT version FROM companion_backend_schema"),
              std::to_string(BackendStore::SchemaVersion + 1));
}

TEST_F(PostgresBackendStoreTest, InstancesStartingAtOnceSetTheSchemaUpOnce) {
    const std::string url = Database("raced");
    std::vector<std::thread> starters;
    std::atomic<int> opened{0};
    for (int i = 0; i < 4; ++i) {
        starters.emplace_back([&] {
            try {
                // Four constructors race on an empty database, with one connection each. Losing
                // the race must not be an error, so all four have to open.
                PostgresBackendStore store(url, 1);
                ++opened;
            } catch (const PostgresError& error) {
                ADD_FAILURE() << error.what();
            }
        });
    }
    for (auto& starter : starters) {
        starter.join();
    }
    EXPECT_EQ(opened.load(), 4);
    // A second setup that added its own version row would make this 2.
    EXPECT_EQ(server_->Query("raced", "SELECT count(*) FROM companion_backend_schema"), "1");
}

TEST_F(PostgresBackendStoreTest, SignInsRenewOnlyValidSessionsAndPurgeExpiredTokens) {
    PostgresBackendStore store(Database("expiry"));
    const auto hash = [](const std::string& token) { return SecretToken::Hash(token); };
    // Player p1 is created at time 100, with a session valid until 200 and access token a1 valid
    // until 150.
    store.CreatePlayer("p1", 100, hash("s1"), 200, hash("a1"), 150);
    // The expiry time itself is already too late: a1 works at 149 and no longer at 150.
    EXPECT_EQ(store.PlayerForAccessToken(hash("a1"), 149), "p1");
    EXPECT_EQ(store.PlayerForAccessToken(hash("a1"), 150), std::nullopt);
    EXPECT_EQ(store.RenewSession(hash("unknown"), 120, 300, hash("a2"), 180), std::nullopt);
    // At 160 the session is still valid (until 200). The renewal moves its end to 400 and adds a2,
    // valid until 220.
    EXPECT_EQ(store.RenewSession(hash("s1"), 160, 400, hash("a2"), 220), "p1");
    EXPECT_EQ(store.PlayerForAccessToken(hash("a2"), 200), "p1");
    // At 400 the session has just expired, so the call is refused and a3 is not stored. That
    // leaves a2 as the one row counted below.
    EXPECT_EQ(store.RenewSession(hash("s1"), 400, 500, hash("a3"), 450), std::nullopt);
    // The renewal at 160 purged a1 (expired at 150).
    EXPECT_EQ(server_->Query("expiry", "SELECT count(*) FROM access_tokens"), "1");
}

TEST_F(PostgresBackendStoreTest, MoreThreadsThanConnectionsEachGetTheirOwnAnswers) {
    // Two connections for six threads, so threads have to take turns on the same connection.
    PostgresBackendStore store(Database("crowded"), 2);
    constexpr int Threads = 6;
    constexpr int Rounds = 150;
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            const std::string player = "player" + std::to_string(t);
            const TokenHash access = SecretToken::Hash("access" + std::to_string(t));
            try {
                store.CreatePlayer(player, 100, SecretToken::Hash("session" + std::to_string(t)), 10'000, access,
                                   10'000);
                for (int round = 0; round < Rounds; ++round) {
                    // The text names player and round, such as "player3 round 7", so another
                    // thread's answer or a value from an earlier round is noticed.
                    const std::string value = player + " round " + std::to_string(round);
                    store.SaveItem(player, "profile", value, 200);
                    // Two different queries run back to back, so a result left over from one would
                    // not match what the other expects.
                    if (store.LoadItem(player, "profile") != value ||
                        store.PlayerForAccessToken(access, 300) != player) {
                        ++wrong;
                    }
                }
            } catch (const PostgresError& error) {
                ADD_FAILURE() << error.what();
                ++failed;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    // Each save replaces the player's one "profile" item, so 6 * 150 = 900 saves leave 6 rows.
    EXPECT_EQ(server_->Query("crowded", "SELECT count(*) FROM cloud_items"), std::to_string(Threads));
}

TEST_F(PostgresBackendStoreTest, AConnectionTheServerDroppedIsOpenedAgainForTheNextCall) {
    PostgresBackendStore store(Database("dropped"), 2);
    store.CreatePlayer("p1", 100, SecretToken::Hash("s1"), 10'000, SecretToken::Hash("a1"), 10'000);
    store.SaveItem("p1", "profile", "kept", 100);
    // Sent through the "postgres" database, so the query does not end its own connection. The
    // count of 2 shows that both of the store's connections were open and got dropped.
    ASSERT_EQ(server_->Query("postgres",
                             "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = 'dropped'"),
              "2");
    // The drop is seen when a statement meets it: that call fails, the next one reconnects.
    int failures = 0;
    std::optional<std::string> loaded;
    // Two attempts are enough for one failure and one success; the loop ends early if the first
    // call already works.
    for (int attempt = 0; attempt < 2 && !loaded; ++attempt) {
        try {
            loaded = store.LoadItem("p1", "profile");
        } catch (const PostgresError& error) {
            EXPECT_THAT(error.what(), HasSubstr("load_item"));
            ++failures;
        }
    }
    EXPECT_EQ(loaded, "kept");
    // Both connections were dropped, yet only one call may fail: the second attempt must not
    // stumble over the other dead connection.
    EXPECT_LE(failures, 1);
    // A write and a read after the recovery show that the store is fully usable again, not just
    // for the retried call.
    store.SaveItem("p1", "profile", "changed", 200);
    EXPECT_EQ(store.LoadItem("p1", "profile"), "changed");
}

}  // namespace
}  // namespace companion::testing
