#pragma once
// LoopbackHttpServer: a real HTTP server on 127.0.0.1 for tests of HTTP clients, on cpp-httplib. It
// listens on a free port from construction to destruction and answers from routes the test adds
// (method plus a regular expression over the decoded path); a request no route takes answers 404.
// Every request is recorded, with its raw target, so a test can check exactly what went on the wire.
//
// A multipart form's fields are recorded one by one. An answer may be delayed, trickled out chunk by
// chunk, or cut off (its connection closed half-way through the body); the waits are on a condition,
// not a sleep, so stopping the server ends them at once. A trickled answer notices when the client goes away, which
// is how a test proves that a cancelled transfer was really aborted (WaitForClientGone).
//
// Thread rules: every method may be called from any thread; handlers run on the server's threads,
// several at once. Destroying the server stops it and waits for its threads.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace companion {

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;                                          // percent-decoded, without the query
        std::string target;                                        // exactly as sent: path and query, still encoded
        std::vector<std::pair<std::string, std::string>> query;    // decoded
        std::vector<std::pair<std::string, std::string>> headers;  // as sent
        std::string body;
        std::vector<std::string> captures;  // the route's regular-expression groups
        struct FormField {
            std::string name;
            std::string content;
            std::string fileName;
            std::string contentType;
        };
        // A multipart/form-data body, field by field (its raw body is then not recorded).
        std::vector<FormField> form;

        // The first header of that name (any letter case); empty when absent.
        std::string Header(const std::string& name) const;
        bool HasHeader(const std::string& name) const;
        // The first query value of that key; empty when absent.
        std::string QueryValue(const std::string& key) const;
        // The first form field of that name; null when absent.
        const FormField* Field(const std::string& name) const;
    };

    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        std::vector<std::pair<std::string, std::string>> headers;
        // Waited before the answer is sent.
        std::chrono::milliseconds delay{0};
        // When positive: the body is sent in this many chunks, one per trickleInterval.
        int trickleChunks = 0;
        std::chrono::milliseconds trickleInterval{100};
        // The status line, the headers and half the body go out, then the connection closes.
        bool cutOff = false;
    };

    using Handler = std::function<Answer(const Request&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;

    // Later routes are tried first, so a test can override a fixture's route.
    void Handle(std::string method, std::string pathPattern, Handler handler);

    std::vector<Request> Requests() const;
    std::size_t RequestCount() const;
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const;
    // True once a client has gone away while a trickled answer was still being sent.
    bool WaitForClientGone(std::chrono::milliseconds bound) const;

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };

    Answer Dispatch(Request& request);
    // Waits until the deadline or until the server stops; true when it stopped.
    bool WaitOrStop(std::chrono::steady_clock::time_point deadline) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Route> routes_;      // guarded by mutex_
    std::vector<Request> requests_;  // guarded by mutex_
    bool stopping_ = false;          // guarded by mutex_
    bool clientGone_ = false;        // guarded by mutex_
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace companion
