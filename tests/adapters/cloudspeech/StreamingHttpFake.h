#pragma once
// A small HTTP/1.1 server on loopback for the cloud speech tests that must watch the wire as it
// goes, which a server that hands over whole requests cannot show:
// - the request body is read as it arrives (chunked or by length), and the bytes received so far
//   can be counted and waited for while the client is still sending;
// - "Expect: 100-continue" is answered with 100 Continue, unless the answer is given at the headers
//   (AnswerAtHeaders), as a server refusing the request before its body does;
// - an answer may be delayed, or be no answer at all (the connection dropped);
// - an answer may be far larger than what the fake holds: `fillTo` pads the body with zero bytes
//   up to that length, sent as fast as the client takes them, with or without a Content-Length,
//   and the bytes sent are counted, so a test can tell how much a client read before it gave up.
// One request per connection (the answer closes it); each connection has a thread of its own.
//
// Thread rules: every method may be called from any thread; the handler runs on the connections'
// threads. Destroying the fake closes every connection and waits for the threads.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace companion::test {

class StreamingHttpFake {
public:
    struct Request {
        std::string method;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;  // the payload, chunks joined
        // When the body's last byte (its last chunk) arrived.
        std::chrono::steady_clock::time_point bodyEnded{};

        std::string Header(const std::string& name) const {
            for (const auto& [key, value] : headers)
                if (Lower(key) == Lower(name)) return value;
            return {};
        }
    };

    struct Answer {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        // When larger than the body: zero bytes follow it up to this length in all.
        std::size_t fillTo = 0;
        // False: no Content-Length, the end of the body is the end of the connection.
        bool declareLength = true;
        // Waited before the answer goes out (a stop of the fake cuts it short).
        std::chrono::milliseconds delay{0};
        // The connection is closed without an answer.
        bool drop = false;
    };

    using Handler = std::function<Answer(const Request&)>;
    // Asked once the headers are in: an answer given there goes out without 100 Continue and
    // without the body being read.
    using HeadersHandler = std::function<std::optional<Answer>(const Request&)>;

    explicit StreamingHttpFake(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~StreamingHttpFake() {
        std::vector<std::thread> connections;
        stopFlag_ = true;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
            connections.swap(connections_);
        }
        changed_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        for (auto& connection : connections) connection.join();
        ::close(listener_);
    }

    StreamingHttpFake(const StreamingHttpFake&) = delete;
    StreamingHttpFake& operator=(const StreamingHttpFake&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void AnswerAtHeaders(HeadersHandler handler) {
        std::lock_guard lock(mutex_);
        atHeaders_ = std::move(handler);
    }

    // The requests whose body has been read (or that were answered at their headers).
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Body bytes received over every request so far, counted as they arrive (after an answer at
    // the headers, those the client sent all the same).
    std::size_t BodyBytes() const {
        std::lock_guard lock(mutex_);
        return bodyBytes_;
    }
    // Answer body bytes that went out over every connection so far.
    std::size_t AnswerBytesSent() const {
        std::lock_guard lock(mutex_);
        return answerBytes_;
    }
    bool WaitForBodyBytes(std::size_t count, std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return bodyBytes_ >= count; });
    }
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
    }
    // True once a client went away before the whole of an answer was sent.
    bool WaitForClientGone(std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return clientGone_; });
    }

private:
    static std::string Lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    void Accept() {
        while (true) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(client);
                return;
            }
            open_.push_back(client);
            connections_.emplace_back([this, client] {
                Serve(client);
                std::lock_guard lock(mutex_);
                open_.erase(std::find(open_.begin(), open_.end(), client));
                ::close(client);
            });
        }
    }

    // Bytes from the connection, waiting in short polls so that a stop is noticed.
    class Reader {
    public:
        explicit Reader(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

        bool Fill() {
            while (!stopping_) {
                pollfd poller{fd_, POLLIN, 0};
                const int ready = ::poll(&poller, 1, 50);
                if (ready < 0) return false;
                if (ready == 0) continue;
                char buffer[16384];
                const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
                if (count <= 0) return false;
                data_.append(buffer, static_cast<std::size_t>(count));
                return true;
            }
            return false;
        }
        std::optional<std::string> Line() {
            while (true) {
                if (const auto end = data_.find("\r\n", offset_); end != std::string::npos) {
                    std::string line = data_.substr(offset_, end - offset_);
                    offset_ = end + 2;
                    Compact();
                    return line;
                }
                if (!Fill()) return std::nullopt;
            }
        }
        // Up to `count` bytes, as soon as some are there.
        std::optional<std::string> Some(std::size_t count) {
            if (offset_ == data_.size() && !Fill()) return std::nullopt;
            const std::size_t taken = std::min(count, data_.size() - offset_);
            std::string bytes = data_.substr(offset_, taken);
            offset_ += taken;
            Compact();
            return bytes;
        }

    private:
        void Compact() {
            if (offset_ > 65536) {
                data_.erase(0, offset_);
                offset_ = 0;
            }
        }
        int fd_;
        const std::atomic<bool>& stopping_;
        std::string data_;
        std::size_t offset_ = 0;
    };

    void Received(Request& request, std::string bytes) {
        {
            std::lock_guard lock(mutex_);
            bodyBytes_ += bytes.size();
        }
        changed_.notify_all();
        request.body += bytes;
    }

    bool ReadBody(Reader& reader, Request& request) {
        if (Lower(request.Header("Transfer-Encoding")) == "chunked") {
            while (true) {
                const auto sizeLine = reader.Line();
                if (!sizeLine) return false;
                std::size_t left = std::stoul(sizeLine->substr(0, sizeLine->find(';')), nullptr, 16);
                if (left == 0) break;
                while (left > 0) {
                    auto bytes = reader.Some(left);
                    if (!bytes) return false;
                    left -= bytes->size();
                    Received(request, std::move(*bytes));
                }
                if (!reader.Line()) return false;
            }
            // The trailer, up to its empty line.
            while (true) {
                const auto line = reader.Line();
                if (!line) return false;
                if (line->empty()) break;
            }
        } else if (const std::string length = request.Header("Content-Length"); !length.empty()) {
            std::size_t left = std::stoul(length);
            while (left > 0) {
                auto bytes = reader.Some(left);
                if (!bytes) return false;
                left -= bytes->size();
                Received(request, std::move(*bytes));
            }
        }
        request.bodyEnded = std::chrono::steady_clock::now();
        return true;
    }

    bool Send(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    void Serve(int fd) {
        Reader reader(fd, stopFlag_);
        Request request;
        const auto requestLine = reader.Line();
        if (!requestLine) return;
        const auto space = requestLine->find(' ');
        request.method = requestLine->substr(0, space);
        request.target = requestLine->substr(space + 1, requestLine->rfind(' ') - space - 1);
        while (true) {
            const auto line = reader.Line();
            if (!line) return;
            if (line->empty()) break;
            const auto colon = line->find(':');
            if (colon == std::string::npos) continue;
            std::string value = line->substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            request.headers.emplace_back(line->substr(0, colon), value);
        }

        HeadersHandler atHeaders;
        {
            std::lock_guard lock(mutex_);
            atHeaders = atHeaders_;
        }
        std::optional<Answer> early = atHeaders ? atHeaders(request) : std::nullopt;
        const bool answeredAtHeaders = early.has_value();
        Answer answer;
        if (answeredAtHeaders) {
            answer = std::move(*early);
        } else {
            if (Lower(request.Header("Expect")) == "100-continue") {
                const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
                if (!Send(fd, proceed.data(), proceed.size())) return;
            }
            if (!ReadBody(reader, request)) return;
            answer = handler_(request);
        }
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(request);
            changed_.notify_all();
            changed_.wait_for(lock, answer.delay, [this] { return stopping_; });
            if (stopping_) return;
        }
        if (answer.drop) return;

        const std::size_t total = std::max(answer.fillTo, answer.body.size());
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) +
                           " Answer\r\nContent-Type: " + answer.contentType + "\r\nConnection: close\r\n";
        if (answer.declareLength) head += "Content-Length: " + std::to_string(total) + "\r\n";
        head += "\r\n";
        if (!Send(fd, head.data(), head.size())) return;
        std::size_t sent = 0;
        const std::string filler(65536, '\0');
        while (sent < total) {
            const bool fromBody = sent < answer.body.size();
            const std::size_t count = fromBody ? answer.body.size() - sent : std::min(filler.size(), total - sent);
            if (!Send(fd, fromBody ? answer.body.data() + sent : filler.data(), count)) {
                {
                    std::lock_guard lock(mutex_);
                    clientGone_ = true;
                }
                changed_.notify_all();
                return;
            }
            sent += count;
            {
                std::lock_guard lock(mutex_);
                answerBytes_ += count;
            }
        }
        ::shutdown(fd, SHUT_WR);
        // Until the client closes, so that it reads the whole answer before the connection goes.
        // After an answer at the headers, what still comes is the body the client sent anyway.
        while (auto bytes = reader.Some(4096)) {
            if (answeredAtHeaders) {
                std::lock_guard lock(mutex_);
                bodyBytes_ += bytes->size();
            }
        }
    }

    const Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopFlag_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    HeadersHandler atHeaders_;              // guarded by mutex_
    bool stopping_ = false;                 // guarded by mutex_
    std::vector<int> open_;                 // guarded by mutex_
    std::vector<std::thread> connections_;  // guarded by mutex_
    std::vector<Request> requests_;         // guarded by mutex_
    std::size_t bodyBytes_ = 0;             // guarded by mutex_
    std::size_t answerBytes_ = 0;           // guarded by mutex_
    bool clientGone_ = false;               // guarded by mutex_
    std::thread acceptor_;
};

}  // namespace companion::test
