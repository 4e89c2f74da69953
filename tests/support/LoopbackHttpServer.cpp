/*
 * Turns each HTTP request that httplib has parsed into a Request, records it, runs the newest
 * route that matches, and sends the resulting Answer whole, delayed, cut in half or in timed
 * chunks. Recorded requests, routes and the two flags share one mutex, and one condition variable
 * announces every change to a waiter, which then rechecks its own predicate. The constructor binds
 * the port before the listening thread starts; the destructor wakes sleeping answers before it
 * stops the server and joins that thread.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace companion {
namespace {

// The size check comes first because std::equal reads as many characters of b as a has. The casts
// keep bytes above 127 from reaching tolower as negative values, which is undefined.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string LoopbackHttpServer::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return value;
    }
    return {};
}

// Tells an absent header from one sent with an empty value; Header returns an empty string for
// both.
bool LoopbackHttpServer::Request::HasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return SameName(header.first, name); });
}

std::string LoopbackHttpServer::Request::QueryValue(const std::string& key) const {
    for (const auto& [name, value] : query) {
        if (name == key) return value;
    }
    return {};
}

// The pointer goes into this Request's form, so it dangles once the Request is gone. Keep the
// vector from Requests() in a variable before calling this on an element.
const LoopbackHttpServer::Request::FormField* LoopbackHttpServer::Request::Field(const std::string& name) const {
    for (const auto& field : form) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<httplib::Server>()) {
    auto serve = [this](const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.method = in.method;
        request.path = in.path;
        request.target = in.target;
        for (const auto& [key, value] : in.params) request.query.emplace_back(key, value);
        for (const auto& [key, value] : in.headers) request.headers.emplace_back(key, value);
        request.body = in.body;
        for (const auto& [name, field] : in.files) {
            request.form.push_back({field.name, field.content, field.filename, field.content_type});
        }
        // The request is recorded and its handler has run before any delay starts, so a test can
        // see a request whose answer is still held back.
        Answer answer = Dispatch(request);

        if (answer.delay.count() > 0 && WaitOrStop(std::chrono::steady_clock::now() + answer.delay)) {
            out.status = 503;
            return;
        }
        out.status = answer.status;
        for (const auto& [key, value] : answer.headers) out.set_header(key, value);
        // Checked before trickling, so cutOff wins when both are set.
        if (answer.cutOff) {
            // A 9-byte body sends 4 bytes. Returning false from the provider then drops the
            // connection without the closing chunk, which the client sees as a broken transfer.
            const auto half = answer.body.substr(0, answer.body.size() / 2);
            out.set_chunked_content_provider(answer.contentType, [half](std::size_t, httplib::DataSink& sink) {
                sink.write(half.data(), half.size());
                return false;
            });
            return;
        }
        if (answer.trickleChunks <= 0) {
            out.set_content(answer.body, answer.contentType);
            return;
        }
        // Copied because the provider runs after serve has returned and the answer is gone.
        const auto chunks = answer.trickleChunks;
        const auto interval = answer.trickleInterval;
        const auto body = answer.body;
        out.set_chunked_content_provider(
            answer.contentType, [this, chunks, interval, body, sent = 0](std::size_t, httplib::DataSink& sink) mutable {
                // The first chunk goes out at once; only later ones wait.
                if (sent > 0 && WaitOrStop(std::chrono::steady_clock::now() + interval)) return false;
                // Rounding up makes the chunks cover the body: 10 bytes in 3 chunks gives size 4
                // and sends 4, 4 and 2. With 4 bytes in 4 chunks the size is 2, so the last two
                // are empty and go out as spaces. The offset is clamped because substr throws past
                // the end.
                const std::size_t size = body.size() / static_cast<std::size_t>(chunks) + 1;
                const std::size_t offset = std::min(body.size(), static_cast<std::size_t>(sent) * size);
                const std::string chunk = sent + 1 == chunks ? body.substr(offset) : body.substr(offset, size);
                // An empty chunk would end the answer early.
                const std::string payload = chunk.empty() ? std::string(" ") : chunk;
                if (!sink.is_writable() || !sink.write(payload.data(), payload.size())) {
                    {
                        std::lock_guard lock(mutex_);
                        clientGone_ = true;
                    }
                    changed_.notify_all();
                    return false;
                }
                if (++sent == chunks) sink.done();
                return true;
            });
    };
    server_->Get(".*", serve);
    server_->Post(".*", serve);
    server_->Put(".*", serve);
    server_->Patch(".*", serve);
    server_->Delete(".*", serve);
    server_->Options(".*", serve);
    // The Debian build of cpp-httplib refuses a POST, PUT or DELETE that carries neither
    // Content-Length nor Transfer-Encoding (curl sends a body-less DELETE that way), so such requests
    // are served before the library looks for a body.
    server_->set_pre_routing_handler([serve](const httplib::Request& in, httplib::Response& out) {
        // httplib sends HEAD through its GET handlers but the method stays HEAD, so it needs a
        // route of its own in Dispatch.
        if (in.method == "GET" || in.method == "HEAD" || in.has_header("Content-Length") ||
            in.has_header("Transfer-Encoding")) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        serve(in, out);
        // Handled ends the routing here; otherwise the request would be served and recorded twice.
        return httplib::Server::HandlerResponse::Handled;
    });

    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("LoopbackHttpServer: could not bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only works once the accept loop runs, so the constructor waits for it (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            server_->stop();
            // Destroying a joinable thread terminates the program, so it is joined before the
            // throw.
            thread_.join();
            throw std::runtime_error("LoopbackHttpServer: the server did not start");
        }
        std::this_thread::yield();
    }
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        // Set under the lock so that a waiter between its check and its sleep cannot miss the
        // wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string LoopbackHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::Handle(std::string method, std::string pathPattern, Handler handler) {
    std::lock_guard lock(mutex_);
    // A malformed pattern throws std::regex_error here, in the caller.
    routes_.push_back({std::move(method), std::regex(pathPattern), std::move(handler)});
}

LoopbackHttpServer::Answer LoopbackHttpServer::Dispatch(Request& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
            std::smatch match;
            // The whole path must match: "/items/([0-9]+)" takes "/items/42" with capture "42",
            // but not "/items/42/x". Methods compare case-sensitively.
            if (route->method == request.method && std::regex_match(request.path, match, route->pattern)) {
                for (std::size_t i = 1; i < match.size(); ++i) request.captures.push_back(match[i].str());
                // Copied so that it can run without the lock and may itself call Requests or
                // Handle. State that a mutable lambda holds by value therefore starts afresh for
                // each request.
                handler = route->handler;
                break;
            }
        }
        requests_.push_back(request);
    }
    changed_.notify_all();
    if (!handler) {
        Answer missing;
        missing.status = 404;
        missing.body = "no route for " + request.method + " " + request.path;
        return missing;
    }
    return handler(request);
}

bool LoopbackHttpServer::WaitOrStop(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [this] { return stopping_; });
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackHttpServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// Counts from construction, so it returns at once when enough requests have already arrived, and
// false when the bound runs out.
bool LoopbackHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
}

// A lost client is noticed only at the next chunk, so the bound should exceed the trickle
// interval. The flag is never reset.
bool LoopbackHttpServer::WaitForClientGone(std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [this] { return clientGone_; });
}

}  // namespace companion
