/*
 * Times a closed loop of requests from several threads and folds the samples into one report. Run
 * gives each client thread its own result slot and connection, so the threads share nothing they
 * write to. The slots are read only after the threads have been joined, which is why no lock is
 * needed. The merged latencies are sorted once, and the percentiles and the maximum are read from
 * that order.
 */
#include "backend/LoadGenerator.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace companion {

namespace {

struct ClientResult {
    std::vector<std::chrono::microseconds> latencies;
    std::int64_t errors = 0;
    std::string firstError;
};

httplib::Result Send(httplib::Client& client, const LoadGenerator::Target& target, const httplib::Headers& headers) {
    if (target.method == "POST") {
        return client.Post(target.path, headers, target.body, "application/json");
    }
    if (target.method == "PUT") {
        return client.Put(target.path, headers, target.body, "application/json");
    }
    return client.Get(target.path, headers);
}

void RunClient(const LoadGenerator::Settings& settings, const LoadGenerator::Target& target,
               std::chrono::steady_clock::time_point deadline, ClientResult& result) {
    httplib::Client client(settings.host, settings.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_read_timeout(std::chrono::seconds(30));
    httplib::Headers headers;
    if (!target.bearerToken.empty()) {
        headers.emplace("Authorization", "bearer " + target.bearerToken);
    }
    // Without a request count the limit is the largest int64, so in practice only the deadline
    // ends the loop.
    const std::int64_t limit = settings.requestsPerConnection.value_or(std::numeric_limits<std::int64_t>::max());
    for (std::int64_t sent = 0; sent < limit; ++sent) {
        const auto start = std::chrono::steady_clock::now();
        // Tested only before a send: a request already under way is finished and counted, so a run
        // may last somewhat longer than its duration.
        if (settings.duration && start >= deadline) {
            break;
        }
        const auto answer = Send(client, target, headers);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Failed requests are timed as well, so the report's request count includes the errors and
        // a time-out shows in the percentiles.
        result.latencies.push_back(std::chrono::duration_cast<std::chrono::microseconds>(elapsed));
        if (!answer || answer->status != target.expectedStatus) {
            ++result.errors;
            if (result.firstError.empty()) {
                result.firstError = answer ? "status " + std::to_string(answer->status)
                                           : "transport error: " + httplib::to_string(answer.error());
            }
        }
    }
}

// Needs ascending input. With 5 samples, 0.50 gives ceil(2.5) = 3 and so index 2; 0.99 gives
// ceil(4.95) = 5 and so index 4. The clamp keeps a rank of 0 from wrapping below the first
// element.
std::chrono::microseconds Percentile(const std::vector<std::chrono::microseconds>& sorted, double fraction) {
    if (sorted.empty()) {
        return std::chrono::microseconds(0);
    }
    // Nearest rank: the smallest latency that at least this fraction of requests did not exceed.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

LoadGenerator::Report LoadGenerator::Run(const Settings& settings, const Target& target) {
    if (!settings.duration && !settings.requestsPerConnection) {
        throw std::invalid_argument("a load run needs a duration or a request count");
    }
    const int connections = std::max(settings.connections, 1);
    // Sized before the first thread starts, since the threads hold references into it and growth
    // would move the slots.
    std::vector<ClientResult> results(static_cast<std::size_t>(connections));
    const auto start = std::chrono::steady_clock::now();
    // Without a duration this equals start, but RunClient then never looks at it.
    const auto deadline = start + settings.duration.value_or(std::chrono::milliseconds(0));
    {
        // A jthread joins when destroyed, so the end of this block waits for the clients and the
        // end time is taken after the last answer.
        std::vector<std::jthread> clients;
        clients.reserve(results.size());
        for (auto& result : results) {
            clients.emplace_back(
                [&settings, &target, deadline, &result] { RunClient(settings, target, deadline, result); });
        }
    }
    const auto end = std::chrono::steady_clock::now();

    Report report;
    std::vector<std::chrono::microseconds> latencies;
    for (auto& result : results) {
        latencies.insert(latencies.end(), result.latencies.begin(), result.latencies.end());
        report.errors += result.errors;
        // The first error in client order, not in time.
        if (report.firstError.empty()) {
            report.firstError = result.firstError;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    report.requests = static_cast<std::int64_t>(latencies.size());
    report.seconds = std::chrono::duration<double>(end - start).count();
    report.requestsPerSecond = report.seconds > 0 ? static_cast<double>(report.requests) / report.seconds : 0;
    report.p50 = Percentile(latencies, 0.50);
    report.p99 = Percentile(latencies, 0.99);
    report.max = latencies.empty() ? std::chrono::microseconds(0) : latencies.back();
    return report;
}

}  // namespace companion
