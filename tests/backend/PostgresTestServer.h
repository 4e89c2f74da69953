#pragma once
// A throw-away PostgreSQL server for the backend tests: initdb and pg_ctl in a temporary folder,
// listening on a Unix socket in that folder only (no TCP port). PostgreSQL refuses to run as root,
// so under root the server runs as the system user "postgres" that Debian's postgresql package
// creates with the binaries. No test creates a user: test processes start at once, and parallel
// useradd calls for one name each replace the entry with a new uid under a server already started.
// Available() is false when the PostgreSQL server binaries are not installed; tests then skip.
//
// One thread uses an instance; the server is stopped (immediate mode) and its folder removed by
// the destructor.

#include <libpq-fe.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace companion::testing {

class PostgresTestServer {
public:
    static constexpr const char* User = "postgres";

    PostgresTestServer() {
        const auto bin = FindBinaries();
        if (!bin) {
            problem_ =
                "the PostgreSQL server binaries (initdb, pg_ctl) are not installed; "
                "scripts/install-deps.sh installs them";
            return;
        }
        bin_ = *bin;
        char pattern[] = "/tmp/cbpg-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            problem_ = "could not make a temporary folder";
            return;
        }
        folder_ = pattern;
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam(User);
            if (user == nullptr) {
                problem_ = "there is no system user " + std::string(User) +
                           " to run the server as (the postgresql package creates it; scripts/install-deps.sh "
                           "installs it)";
                return;
            }
            if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
                problem_ = "could not hand " + folder_.string() + " to the user " + std::string(User);
                return;
            }
            asUser_ = "runuser -u " + std::string(User) + " -- ";
        }
        const std::string data = (folder_ / "data").string();
        if (Run(asUser_ + (bin_ / "initdb").string() + " --no-sync -A trust -U companion -E UTF8 -D " + data + " > " +
                (folder_ / "initdb.log").string() + " 2>&1") != 0) {
            problem_ = "initdb failed; see " + (folder_ / "initdb.log").string();
            return;
        }
        const std::string options = "-c listen_addresses='' -k " + folder_.string();
        if (Run(asUser_ + (bin_ / "pg_ctl").string() + " -w -t 60 -D " + data + " -l " +
                (folder_ / "server.log").string() + " -o \"" + options + "\" start > /dev/null 2>&1") != 0) {
            problem_ = "pg_ctl start failed; see " + (folder_ / "server.log").string();
            return;
        }
        started_ = true;
    }

    ~PostgresTestServer() {
        if (started_) {
            Run(asUser_ + (bin_ / "pg_ctl").string() + " -D " + (folder_ / "data").string() +
                " -m immediate stop > /dev/null 2>&1");
        }
        if (!folder_.empty() && problem_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    PostgresTestServer(const PostgresTestServer&) = delete;
    PostgresTestServer& operator=(const PostgresTestServer&) = delete;

    bool Available() const { return started_; }
    bool BinariesMissing() const { return bin_.empty(); }
    const std::string& Problem() const { return problem_; }

    std::string Url(const std::string& database) const {
        return "postgresql://companion@/" + database + "?host=" + folder_.string();
    }

    // Runs fixed SQL on a database (one of the test's own); returns the first value of the first
    // row, or the error text prefixed with "error: ".
    std::string Query(const std::string& database, const std::string& sql) const {
        PGconn* conn = PQconnectdb(Url(database).c_str());
        std::string answer;
        if (PQstatus(conn) != CONNECTION_OK) {
            answer = std::string("error: ") + PQerrorMessage(conn);
        } else {
            PGresult* result = PQexec(conn, sql.c_str());
            const auto status = PQresultStatus(result);
            if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
                answer = PQgetvalue(result, 0, 0);
            } else if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                answer = std::string("error: ") + PQresultErrorMessage(result);
            }
            PQclear(result);
        }
        PQfinish(conn);
        return answer;
    }

    void CreateDatabase(const std::string& name) const { Query("postgres", "CREATE DATABASE " + name); }

private:
    static int Run(const std::string& command) { return std::system(command.c_str()); }

    static std::optional<std::filesystem::path> FindBinaries() {
        std::vector<std::filesystem::path> candidates;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            candidates.push_back(entry.path() / "bin");
        }
        if (const char* path = std::getenv("PATH")) {
            std::string rest = path;
            for (std::size_t start = 0; start <= rest.size();) {
                const auto colon = rest.find(':', start);
                candidates.emplace_back(rest.substr(start, colon - start));
                if (colon == std::string::npos) {
                    break;
                }
                start = colon + 1;
            }
        }
        for (const auto& dir : candidates) {
            if (::access((dir / "initdb").c_str(), X_OK) == 0 && ::access((dir / "pg_ctl").c_str(), X_OK) == 0) {
                return dir;
            }
        }
        return std::nullopt;
    }

    std::filesystem::path bin_;
    std::filesystem::path folder_;
    std::string asUser_;
    std::string problem_;
    bool started_ = false;
};

}  // namespace companion::testing
