// The deployment of deploy/: nginx with the repository's upstream and proxy configuration in front
// of two companion-backend instances on one PostgreSQL database, every server started here on
// loopback. Players write and read cloud items through nginx while one instance is killed with
// SIGKILL and started again: requests keep being answered (a failure only for a request in flight
// at the kill), every acknowledged write can be read back, and the instance that came back serves
// again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/backend/BackendProcess.h"
#include "tests/backend/PostgresTestServer.h"
#include "tests/deploy/DeploymentServers.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::BackendProcess;

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The repository's upstream block with the instances' test ports in place of its example ports.
std::string UpstreamWithPorts(int first, int second) {
    std::string text = ReadFile(COMPANION_DEPLOY_DIR "/nginx/companion-backend-upstream.conf");
    for (const auto& [example, port] : {std::pair{"127.0.0.1:8801", first}, std::pair{"127.0.0.1:8802", second}}) {
        const auto at = text.find(example);
        if (at == std::string::npos) return "";
        text.replace(at, std::string(example).size(), "127.0.0.1:" + std::to_string(port));
    }
    return text;
}

// One request of the load, with when it was sent and answered.
struct Request {
    Clock::time_point sent;
    Clock::time_point answered;
    int status = 0;  // 0: no answer at all
};

// The load: each player signs in once through nginx, then writes a new cloud item after another
// and reads every fourth one back at once (from whichever instance nginx picks).
class PlayerLoad {
public:
    PlayerLoad(int port, int players) {
        for (int p = 0; p < players; ++p) threads_.emplace_back([this, port, p] { Play(port, p); });
    }
    ~PlayerLoad() { Stop(); }

    void Stop() {
        stop_ = true;
        for (auto& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
    }

    // Answered writes so far.
    int Acknowledged() const { return acknowledged_.load(); }

    // Each request's record and each acknowledged write (token, key, value); after Stop().
    std::vector<Request> requests;
    struct Write {
        std::string token, key, value;
    };
    std::vector<Write> writes;
    std::vector<std::string> problems;

private:
    void Play(int port, int player) {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_connection_timeout(5s);
        client.set_read_timeout(20s);
        std::vector<Request> mine;
        std::vector<Write> written;
        std::vector<std::string> problems;
        std::string token;
        const auto signIn = client.Post("/auth/anonymous", "{}", "application/json");
        if (signIn && signIn->status == 200) token = nlohmann::json::parse(signIn->body).value("accessToken", "");
        if (token.empty()) problems.push_back("player " + std::to_string(player) + " could not sign in");
        const httplib::Headers headers = {{"Authorization", "bearer " + token}};
        // Bounded in count as well as by the test's phases.
        for (int i = 0; !token.empty() && !stop_ && i < 20000; ++i) {
            const std::string key = "p" + std::to_string(player) + "-" + std::to_string(i);
            const std::string value = "value " + std::to_string(i) + " of player " + std::to_string(player);
            Request request{Clock::now(), {}, 0};
            const auto put =
                client.Put("/cloud/items/" + key, headers, nlohmann::json{{"value", value}}.dump(), "application/json");
            request.answered = Clock::now();
            request.status = put ? put->status : 0;
            mine.push_back(request);
            if (request.status != 204) continue;
            written.push_back({token, key, value});
            ++acknowledged_;
            if (i % 4 != 0) continue;
            Request read{Clock::now(), {}, 0};
            const auto get = client.Get("/cloud/items/" + key, headers);
            read.answered = Clock::now();
            read.status = get ? get->status : 0;
            mine.push_back(read);
            if (read.status == 200 && nlohmann::json::parse(get->body).value("value", "") != value) {
                problems.push_back("read of " + key + " right after its write gave " + get->body);
            }
        }
        std::lock_guard lock(mutex_);
        requests.insert(requests.end(), mine.begin(), mine.end());
        writes.insert(writes.end(), written.begin(), written.end());
        this->problems.insert(this->problems.end(), problems.begin(), problems.end());
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> acknowledged_{0};
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

// Waits, within the bound, until the condition holds; says whether it did.
template <typename Condition>
bool Within(std::chrono::seconds bound, Condition condition) {
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The requests of nginx's access log (from a byte offset on) that one instance answered with
// success at the first try.
int AnsweredBy(const std::filesystem::path& log, std::size_t from, int port) {
    const std::string text = ReadFile(log);
    std::istringstream lines(from < text.size() ? text.substr(from) : std::string());
    const std::string instance = "127.0.0.1:" + std::to_string(port);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string upstream, status;
        fields >> upstream >> status;
        if (upstream == instance && status.size() == 3 && status[0] == '2') ++count;
    }
    return count;
}

TEST(LoadBalancedDeploymentTest, KillingAnInstanceLosesNoAcknowledgedWriteAndItServesAgainWhenBack) {
    testing::PostgresTestServer database;
    ASSERT_TRUE(database.Available()) << database.Problem();
    const std::vector<std::string> flags = {"--db", database.Url("postgres"), "--threads", "2"};
    const auto startInstance = [&](int port) {
        std::vector<std::string> args = {"--listen", "127.0.0.1:" + std::to_string(port)};
        args.insert(args.end(), flags.begin(), flags.end());
        return std::make_unique<BackendProcess>(args);
    };
    auto first = startInstance(0);
    auto second = startInstance(0);
    const int firstPort = first->Port();
    const int secondPort = second->Port();
    ASSERT_GT(firstPort, 0);
    ASSERT_GT(secondPort, 0);

    const std::string upstream = UpstreamWithPorts(firstPort, secondPort);
    ASSERT_FALSE(upstream.empty()) << "the upstream block no longer names the example ports 8801 and 8802";
    const int port = testing::FreeLoopbackPort();
    testing::NginxInstance nginx(upstream +
                                     "\nlog_format upstream '$upstream_addr $status $request_method';\n"
                                     "server {\n  listen 127.0.0.1:" +
                                     std::to_string(port) +
                                     ";\n  access_log @FOLDER@/access.log upstream;\n"
                                     "  include " COMPANION_DEPLOY_DIR "/nginx/companion-backend-proxy.conf;\n}\n",
                                 port);
    ASSERT_TRUE(nginx.Ready()) << nginx.Problem();
    const auto accessLog = nginx.Folder() / "access.log";

    constexpr int kPlayers = 4;
    PlayerLoad load(port, kPlayers);
    ASSERT_TRUE(Within(30s, [&] { return load.Acknowledged() >= 300; })) << "the load did not get going";
    const int beforeKill = load.Acknowledged();

    const auto killed = Clock::now();
    first->Signal(SIGKILL);
    first->Wait();
    EXPECT_TRUE(Within(30s, [&] { return load.Acknowledged() >= beforeKill + 300; }))
        << "requests stopped being answered with one instance down";

    // Back on its port, as systemd's Restart= would start it.
    const auto logBeforeRestart = std::filesystem::file_size(accessLog);
    first = startInstance(firstPort);
    ASSERT_EQ(first->Port(), firstPort);
    const bool servesAgain = Within(60s, [&] { return AnsweredBy(accessLog, logBeforeRestart, firstPort) >= 20; });
    load.Stop();
    EXPECT_TRUE(servesAgain) << "nginx sent the restarted instance no requests";
    // Both instances served before the kill.
    EXPECT_GT(AnsweredBy(accessLog, 0, secondPort), 0);
    EXPECT_THAT(load.problems, ::testing::IsEmpty());

    // Failures: only requests in flight at the kill, at most one per player.
    int failures = 0;
    for (const Request& request : load.requests) {
        if (request.status == 204 || request.status == 200) continue;
        ++failures;
        EXPECT_TRUE(request.sent <= killed && request.answered >= killed)
            << "a request failed with status " << request.status << " that was not in flight at the kill";
    }
    EXPECT_LE(failures, kPlayers);

    // Every acknowledged write is there, read through nginx from either instance.
    httplib::Client reader("127.0.0.1", port);
    reader.set_keep_alive(true);
    int missing = 0;
    for (const auto& write : load.writes) {
        const auto got = reader.Get("/cloud/items/" + write.key, {{"Authorization", "bearer " + write.token}});
        if (!got || got->status != 200 || nlohmann::json::parse(got->body).value("value", "") != write.value) {
            ++missing;
        }
    }
    EXPECT_EQ(missing, 0) << "of " << load.writes.size() << " acknowledged writes";
    EXPECT_GE(load.writes.size(), 600u);
}

}  // namespace
}  // namespace companion
