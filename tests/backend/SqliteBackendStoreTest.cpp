// SqliteBackendStore: a versioned schema in WAL mode, refusal of files it does not own, durable data
// across reopening, and safe use from many threads.

#include "backend/SqliteBackendStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "backend/SecretToken.h"
#include "backend/SqliteError.h"
#include "tests/backend/BackendTestSupport.h"

namespace companion::testing {
namespace {

using ::testing::HasSubstr;

// A second, independent look at the file, through SQLite itself.
std::int64_t RawPragma(const std::filesystem::path& path, const std::string& pragma) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA " + pragma).c_str(), -1, &statement, nullptr);
    std::int64_t value = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_type(statement, 0) == SQLITE_TEXT
                    ? (std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "wal" ? 1 : 0)
                    : sqlite3_column_int64(statement, 0);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

void RawExecute(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// GoogleTest builds a new fixture object for each test, so no test sees another's database. Path()
// names the same file throughout one test, which is how a second store reopens what the first one
// wrote.
class SqliteBackendStoreTest : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return folder_.Path() / "store.db"; }
    TemporaryFolder folder_;
};

TEST_F(SqliteBackendStoreTest, CreatesAVersionedSchemaInWalMode) {
    {
        // The inner scope closes the store before RawPragma looks, so the checks below read what
        // is kept in the file rather than the state of an open connection.
        SqliteBackendStore store(Path());
        EXPECT_EQ(store.StoredSchemaVersion(), BackendStore::SchemaVersion);
    }
    // 1 is RawPragma's number for "wal". SQLite records WAL mode in the file itself, so a fresh
    // connection reports it too.
    EXPECT_EQ(RawPragma(Path(), "journal_mode"), 1);
    EXPECT_EQ(RawPragma(Path(), "user_version"), BackendStore::SchemaVersion);
    // SQLite reports 0 for a file whose application_id was never set, so another value shows that
    // the store marked the file as its own.
    EXPECT_NE(RawPragma(Path(), "application_id"), 0);
}

TEST_F(SqliteBackendStoreTest, RefusesFilesItDoesNotOwnAndLeavesThemAsTheyWere) {
    // Each case is built with plain SQLite: setup makes the file, message is a part of the
    // expected error text, and userVersion is what the file must still report after the refusal.
    struct Case {
        std::string name, setup, message;
        std::int64_t userVersion;
    };
    { SqliteBackendStore store(Path()); }
    // The mark is taken from a file the store made itself, so newer.db passes as its own and is
    // refused for its version alone.
    const auto ours = RawPragma(Path(), "application_id");
    const std::vector<Case> cases{
        {"newer.db", "PRAGMA application_id=" + std::to_string(ours) + "; PRAGMA user_version=2;", "newer", 2},
        {"foreign.db", "PRAGMA application_id=1234; CREATE TABLE t(x);", "another program", 0},
        {"unmarked.db", "PRAGMA user_version=5; CREATE TABLE t(x);", "not written by companion-backend", 5},
        {"plain.db", "CREATE TABLE t(x); INSERT INTO t VALUES (1);", "not written by companion-backend", 0},
    };
    // Binary mode and unformatted reading keep every byte, line ends and white space included, so
    // the comparison covers the whole file.
    const auto bytes = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const auto& c : cases) {
        const auto path = folder_.Path() / c.name;
        RawExecute(path, c.setup);
        // Taken after RawExecute has closed its connection, so the setup's own writes are already
        // part of the picture.
        const std::string before = bytes(path);
        try {
            SqliteBackendStore store(path);
            ADD_FAILURE() << c.name << " was opened";
        } catch (const SqliteError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.name;
        }
        // Not a byte changed, and no log beside it: the file was never switched to WAL.
        EXPECT_EQ(bytes(path), before) << c.name;
        // This and the byte comparison come before RawPragma opens the file, so they see only what
        // the refused store left behind.
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal")) << c.name;
        EXPECT_EQ(RawPragma(path, "user_version"), c.userVersion) << c.name;
        // 0 stands for a journal mode other than "wal"; none of the setups changes SQLite's
        // default.
        EXPECT_EQ(RawPragma(path, "journal_mode"), 0) << c.name;
    }
}

TEST_F(SqliteBackendStoreTest, KeepsPlayersTokensAndItemsAcrossReopening) {
    const auto session = SecretToken::Hash("session");
    const auto access = SecretToken::Hash("access");
    {
        // This store is destroyed at the end of the scope, so all reads further down come from the
        // file through a second store.
        SqliteBackendStore store(Path());
        store.CreatePlayer("p1", 100, session, 1000, access, 200);
        store.SaveItem("p1", "k", "v1", 100);
        store.SaveItem("p1", "k", "v2", 101);
    }
    SqliteBackendStore store(Path());
    // The access token was created with expiry 200, and the limit is exclusive: it answers at 199
    // and no longer at 200.
    EXPECT_EQ(store.PlayerForAccessToken(access, 199), "p1");
    EXPECT_EQ(store.PlayerForAccessToken(access, 200), std::nullopt);
    // The second save under the same player and key replaced "v1" instead of failing or adding a
    // second item.
    EXPECT_EQ(store.LoadItem("p1", "k"), "v2");
    // Time 300 lies past the access token's 200 but before the session's 1000, so the session
    // alone can still obtain a new access token.
    EXPECT_EQ(store.RenewSession(session, 300, 2000, SecretToken::Hash("access2"), 400), "p1");
    EXPECT_EQ(store.RenewSession(SecretToken::Hash("unknown"), 300, 2000, SecretToken::Hash("access3"), 400),
              std::nullopt);
    // A refused renewal must not store the token it was offered. At 300 that token would still be
    // within its expiry of 400, so nullopt here cannot come from expiry.
    EXPECT_EQ(store.PlayerForAccessToken(SecretToken::Hash("access3"), 300), std::nullopt);
    EXPECT_TRUE(store.DeleteItem("p1", "k"));
    // The result tells whether an item was there: the first delete removed it, so the second finds
    // nothing.
    EXPECT_FALSE(store.DeleteItem("p1", "k"));
}

TEST_F(SqliteBackendStoreTest, ManyThreadsReadAndWriteAtOnce) {
    SqliteBackendStore store(Path(), 3);
    constexpr int threads = 8;
    constexpr int rounds = 30;
    // The players exist before any worker starts. Their tokens expire at 10, so the lookups at
    // time 5 below must succeed.
    for (int t = 0; t < threads; ++t) {
        store.CreatePlayer("p" + std::to_string(t), 1, SecretToken::Hash("s" + std::to_string(t)), 10,
                           SecretToken::Hash("a" + std::to_string(t)), 10);
    }
    std::atomic<int> mismatches{0};
    {
        // A jthread joins in its destructor, so leaving this scope waits for all workers before
        // the counter is read.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            // t is copied because the loop goes on changing it; what is captured by reference
            // outlives the workers.
            workers.emplace_back([&, t] {
                const std::string player = "p" + std::to_string(t);
                for (int i = 0; i < rounds; ++i) {
                    // Each worker writes only to its own player, so it must read back exactly what
                    // it just saved, for example "p3-17" in round 17 of worker 3.
                    const std::string value = player + "-" + std::to_string(i);
                    store.SaveItem(player, "k", value, 2);
                    if (store.LoadItem(player, "k") != value ||
                        store.PlayerForAccessToken(SecretToken::Hash("a" + std::to_string(t)), 5) != player) {
                        ++mismatches;
                    }
                }
            });
        }
    }
    EXPECT_EQ(mismatches.load(), 0);
    for (int t = 0; t < threads; ++t) {
        // The last round is 29, so player p0 must end with "p0-29".
        EXPECT_EQ(store.LoadItem("p" + std::to_string(t), "k"),
                  "p" + std::to_string(t) + "-" + std::to_string(rounds - 1));
    }
}

TEST_F(SqliteBackendStoreTest, OneStoreAtATimeOwnsTheFile) {
    {
        SqliteBackendStore store(Path());
        store.CreatePlayer("p1", 1, SecretToken::Hash("s"), 10, SecretToken::Hash("a"), 10);
        store.SaveItem("p1", "k", "v1", 2);
        try {
            // The first store is still open here, so the constructor must throw even within the
            // same process.
            SqliteBackendStore second(Path());
            ADD_FAILURE() << "a second store opened the file";
        } catch (const SqliteError& error) {
            EXPECT_THAT(error.what(), HasSubstr("in use by another process"));
        }
        // The refused store took nothing from the first.
        EXPECT_EQ(store.LoadItem("p1", "k"), "v1");
        // A write after the refusal shows that the first store still works, and gives the reopened
        // one a newer value to find.
        store.SaveItem("p1", "k", "v2", 3);
    }
    // Released with the store: the next one opens and reads what was written.
    SqliteBackendStore store(Path());
    EXPECT_EQ(store.LoadItem("p1", "k"), "v2");
}

// Readers of one item while a writer changes it: once the last write returns, every read gives it
// (a read that raced a write must not leave the older value remembered), and a delete is seen too.
TEST_F(SqliteBackendStoreTest, ReadsRacingWritesNeverKeepAnOlderValue) {
    SqliteBackendStore store(Path(), 4);
    store.CreatePlayer("p1", 1, SecretToken::Hash("s"), 10, SecretToken::Hash("a"), 10);
    constexpr int writes = 200;
    // Declared outside the scope of the readers, which use it by reference until they are joined.
    std::atomic<bool> writing{true};
    {
        std::vector<std::jthread> readers;
        for (int t = 0; t < 6; ++t) {
            readers.emplace_back([&] {
                while (writing.load()) store.LoadItem("p1", "k");
            });
        }
        // This thread is the only writer, so the final value is known to be "v199" whatever the
        // readers do.
        for (int i = 0; i < writes; ++i) store.SaveItem("p1", "k", "v" + std::to_string(i), 2);
        // The readers are still running, so a read begun before the last write could still put an
        // older value back. Repeating the check gives such a slip time to show.
        for (int i = 0; i < 200; ++i) EXPECT_EQ(store.LoadItem("p1", "k"), "v" + std::to_string(writes - 1));
        EXPECT_TRUE(store.DeleteItem("p1", "k"));
        for (int i = 0; i < 200; ++i) EXPECT_EQ(store.LoadItem("p1", "k"), std::nullopt);
        // The readers loop until this is false, and the scope's end joins them. The checks above
        // are EXPECT for that reason: a failing ASSERT would return early, skip this line and wait
        // forever.
        writing = false;
    }
    EXPECT_EQ(store.LoadItem("p1", "k"), std::nullopt);
    // Another player's item of the same key is their own.
    store.CreatePlayer("p2", 1, SecretToken::Hash("s2"), 10, SecretToken::Hash("a2"), 10);
    store.SaveItem("p2", "k", "theirs", 2);
    EXPECT_EQ(store.LoadItem("p1", "k"), std::nullopt);
    EXPECT_EQ(store.LoadItem("p2", "k"), "theirs");
}

TEST_F(SqliteBackendStoreTest, SignInsPurgeExpiredTokens) {
    SqliteBackendStore store(Path());
    // Both tokens of p1, with expiries 150 and 120, are out of date when p2 is created at 200;
    // those of p2 last until 5000 and 4000.
    store.CreatePlayer("p1", 100, SecretToken::Hash("s1"), 150, SecretToken::Hash("a1"), 120);
    store.CreatePlayer("p2", 200, SecretToken::Hash("s2"), 5000, SecretToken::Hash("a2"), 4000);
    sqlite3* db = nullptr;
    sqlite3_open(Path().c_str(), &db);
    // Rows are counted directly because a lookup through the store would refuse an expired token
    // whether or not its row was still there. The table name is joined into the text since SQL
    // parameters cannot stand for names.
    const auto count = [&](const char* table) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &statement, nullptr);
        sqlite3_step(statement);
        const auto rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return rows;
    };
    EXPECT_EQ(count("access_tokens"), 1);
    EXPECT_EQ(count("sessions"), 1);
    sqlite3_close(db);
}

}  // namespace
}  // namespace companion::testing
