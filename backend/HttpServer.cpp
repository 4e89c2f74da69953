#include "backend/HttpServer.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backend/BackendError.h"
#include "platform/log/Log.h"

namespace companion {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr int ListenBacklog = 1024;
// After an error answer the rest of the request is read and dropped for a while before the socket
// closes: closing with unread bytes sends a reset that can destroy the answer before the client
// has read it. Bounded in time and bytes, and it reads into one fixed buffer.
constexpr auto LingerTime = std::chrono::seconds(2);
constexpr std::size_t LingerBytes = 16 * 1024 * 1024;
constexpr std::size_t IdleBufferBytes = 8192;
// When accept fails for lack of descriptors, try again after this pause instead of spinning.
constexpr auto AcceptRetryPause = std::chrono::milliseconds(50);

// A control character other than horizontal tab, or DEL.
bool HoldsControlCharacter(beast::string_view value) {
    return std::any_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

std::string ErrorJson(std::string_view code, std::string_view message) {
    // Both are our own constants without quotes or backslashes, so no escaping is needed.
    return std::string("{\"error\":\"") + std::string(code) + "\",\"message\":\"" + std::string(message) + "\"}";
}

}  // namespace

class HttpServer::Impl {
public:
    Impl(Options options, Handler handler, SlowRequest slow)
        : options_(std::move(options)),
          handler_(std::move(handler)),
          slow_(std::move(slow)),
          loops_(MakeLoops(options_.eventThreads)),
          acceptor_(loops_.front()->context),
          retryTimer_(acceptor_.get_executor()),
          workers_(std::max<std::size_t>(options_.workerThreads, 1)) {}

    ~Impl() { Stop(); }

    int Start() {
        boost::system::error_code ec;
        const auto address = asio::ip::make_address(options_.host, ec);
        if (ec) {
            throw BackendError("could not listen on " + options_.host + ": not an IP address");
        }
        const tcp::endpoint endpoint(address, static_cast<std::uint16_t>(options_.port));
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) {
            // SO_REUSEADDR alone allows a restart while old connections linger in TIME_WAIT; no
            // SO_REUSEPORT, so a second server cannot bind the same port and take half the clients.
            acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
        }
        if (!ec) {
            acceptor_.bind(endpoint, ec);
        }
        if (!ec) {
            acceptor_.listen(ListenBacklog, ec);
        }
        if (ec) {
            throw BackendError("could not listen on " + options_.host + ":" + std::to_string(options_.port) + " (" +
                               ec.message() + ")");
        }
        const int port = acceptor_.local_endpoint().port();
        Accept();
        for (auto& loop : loops_) {
            threads_.emplace_back([&context = loop->context] { context.run(); });
        }
        return port;
    }

    void Stop() {
        if (stopped_.exchange(true)) {
            return;
        }
        asio::post(acceptor_.get_executor(), [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            retryTimer_.cancel();
        });
        CloseAll();
        // Slow handlers in flight finish; their answers then find the connection closed.
        workers_.join();
        for (auto& loop : loops_) {
            loop->work.reset();
        }
        for (auto& thread : threads_) {
            thread.join();
        }
        threads_.clear();
    }

private:
    class Connection;

    void Accept() {
        // Connections are spread over the loops in turn; each loop runs on one thread, so a
        // connection's steps never need a lock.
        asio::io_context& loop = loops_[nextLoop_++ % loops_.size()]->context;
        acceptor_.async_accept(loop, [this](boost::system::error_code ec, tcp::socket socket) {
            if (stopped_.load()) {
                return;
            }
            if (ec) {
                if (ec == asio::error::operation_aborted) {
                    return;
                }
                // Out of descriptors or a transient network error: pause, then accept again.
                retryTimer_.expires_after(AcceptRetryPause);
                retryTimer_.async_wait([this](boost::system::error_code waited) {
                    if (!waited && !stopped_.load()) {
                        Accept();
                    }
                });
                return;
            }
            Admit(std::move(socket));
            Accept();
        });
    }

    void Admit(tcp::socket socket);
    void CloseAll();

    // Per-address counts, taken on admission and given back when a connection ends.
    bool Reserve(const std::string& address) {
        std::lock_guard lock(countsMutex_);
        if (open_ >= options_.limits.maxConnections) {
            return false;
        }
        auto& count = perAddress_[address];
        if (count >= options_.limits.maxConnectionsPerAddress) {
            if (count == 0) {
                perAddress_.erase(address);
            }
            return false;
        }
        ++count;
        ++open_;
        return true;
    }

    void Release(const std::string& address) {
        std::lock_guard lock(countsMutex_);
        --open_;
        const auto found = perAddress_.find(address);
        if (found != perAddress_.end() && --found->second == 0) {
            perAddress_.erase(found);
        }
    }

    const Options options_;
    const Handler handler_;
    const SlowRequest slow_;
    std::atomic<bool> stopped_{false};

    // One event loop per thread: a shared io_context serialises every thread on its scheduler lock.
    struct Loop {
        asio::io_context context{1};
        // Keeps the loop running while a slow handler on the worker pool has yet to post its
        // answer back; released by Stop once the pool has finished.
        asio::executor_work_guard<asio::io_context::executor_type> work{context.get_executor()};
    };
    static std::vector<std::unique_ptr<Loop>> MakeLoops(std::size_t count) {
        std::vector<std::unique_ptr<Loop>> loops;
        for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) {
            loops.push_back(std::make_unique<Loop>());
        }
        return loops;
    }

    std::vector<std::unique_ptr<Loop>> loops_;
    std::size_t nextLoop_ = 0;  // used on the acceptor's loop only
    tcp::acceptor acceptor_;
    asio::steady_timer retryTimer_;
    asio::thread_pool workers_;
    std::vector<std::thread> threads_;

    std::mutex countsMutex_;
    std::size_t open_ = 0;                                     // guarded by countsMutex_
    std::unordered_map<std::string, std::size_t> perAddress_;  // guarded by countsMutex_

    std::mutex connectionsMutex_;
    std::unordered_map<const Connection*, std::weak_ptr<Connection>> connections_;  // guarded by connectionsMutex_
};

// One client connection. Every step runs on the connection's event loop (one thread); a slow
// handler runs on the worker pool and hands its answer back to the loop.
class HttpServer::Impl::Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Impl& server, tcp::socket socket, std::string address)
        : server_(server),
          limits_(server.options_.limits),
          stream_(std::move(socket)),
          buffer_(limits_.headerBytes + 4096),
          address_(std::move(address)) {}

    ~Connection() {
        server_.Release(address_);
        std::lock_guard lock(server_.connectionsMutex_);
        server_.connections_.erase(this);
    }

    auto Executor() { return stream_.get_executor(); }

    void Begin() {
        boost::system::error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        ReadNext();
    }

    void Close() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            boost::system::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
            self->stream_.close();
        });
    }

private:
    // Waits for the next request with the idle time-out, then reads its header with the header
    // time-out. Bytes of a pipelined request already buffered go straight to the header.
    void ReadNext() {
        if (buffer_.size() > 0) {
            ReadHeader();
            return;
        }
        // An idle connection keeps at most a small buffer, not what its largest request needed.
        if (buffer_.capacity() > IdleBufferBytes) {
            buffer_.shrink_to_fit();
        }
        stream_.expires_after(limits_.idleTimeout);
        stream_.async_read_some(buffer_.prepare(1024),
                                [self = shared_from_this()](boost::system::error_code ec, std::size_t got) {
                                    if (ec) {
                                        self->Shut();
                                        return;
                                    }
                                    self->buffer_.commit(got);
                                    self->ReadHeader();
                                });
    }

    void ReadHeader() {
        headRequest_ = false;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(limits_.headerBytes, UINT32_MAX)));
        parser_->body_limit(limits_.bodyBytes);
        stream_.expires_after(limits_.headerTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](boost::system::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(boost::system::error_code ec) {
        if (ec) {
            ReadFailed(ec);
            return;
        }
        headRequest_ = parser_->get().method() == http::verb::head;
        for (const auto& field : parser_->get()) {
            if (HoldsControlCharacter(field.value())) {
                Refuse(400, "bad_request", "A header field holds a control character.");
                return;
            }
        }
        if (parser_->is_done()) {
            Dispatch();
            return;
        }
        const auto expect = parser_->get()[http::field::expect];
        if (beast::iequals(expect, "100-continue")) {
            static constexpr std::string_view Continue = "HTTP/1.1 100 Continue\r\n\r\n";
            stream_.expires_after(limits_.bodyTimeout);
            asio::async_write(stream_, asio::buffer(Continue.data(), Continue.size()),
                              [self = shared_from_this()](boost::system::error_code written, std::size_t) {
                                  if (written) {
                                      self->Shut();
                                      return;
                                  }
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        stream_.expires_after(limits_.bodyTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                             if (ec) {
                                 self->ReadFailed(ec);
                                 return;
                             }
                             self->Dispatch();
                         });
    }

    void ReadFailed(boost::system::error_code ec) {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            Refuse(431, "headers_too_large", "The request header section is larger than this server accepts.");
        } else if (ec == http::error::body_limit) {
            Refuse(413, "payload_too_large", "The request body is larger than this server accepts.");
        } else if (ec.category() == http::make_error_code(http::error::bad_value).category() &&
                   ec != http::error::end_of_stream && ec != http::error::partial_message) {
            Refuse(400, "bad_request", "The request is malformed.");
        } else {
            // End of stream, a time-out or a reset: nothing to answer.
            Shut();
        }
    }

    void Dispatch() {
        request_ = parser_->release();
        parser_.reset();
        keepAlive_ = request_.keep_alive();
        const ServerRequest view(request_, address_);
        if (server_.slow_ && server_.slow_(view)) {
            asio::post(server_.workers_, [self = shared_from_this()] {
                ServerResponse answer = self->Handle();
                asio::post(self->stream_.get_executor(),
                           [self, answer = std::move(answer)]() mutable { self->Write(std::move(answer)); });
            });
            return;
        }
        Write(Handle());
    }

    ServerResponse Handle() {
        ServerResponse answer;
        try {
            server_.handler_(ServerRequest(request_, address_), answer);
        } catch (const std::exception& error) {
            Log::Error(std::string("companion-backend: a request failed: ") + error.what());
            answer = ServerResponse{};
            answer.status = 500;
            answer.SetContent(ErrorJson("internal_error", "The server could not complete the request."),
                              "application/json; charset=utf-8");
        }
        return answer;
    }

    // The answer goes out as its header section, written here in one string, and its body: two
    // buffers for one send, without a message object and Beast's serializer in between (which took
    // a third of the time of writing a small answer). The fields are those Beast would write, in
    // its order: the content type, no-store, the handler's own, "Connection: close" when the
    // connection ends, the length.
    void Write(ServerResponse answer, bool closing = false) {
        if (closing) {
            keepAlive_ = false;
        }
        const auto status = static_cast<unsigned>(answer.status);
        head_.clear();
        head_.append("HTTP/1.1 ").append(std::to_string(status)).append(" ");
        const auto reason = http::obsolete_reason(http::int_to_status(status));
        head_.append(reason.data(), reason.size()).append("\r\n");
        if (!answer.contentType.empty()) {
            head_.append("Content-Type: ").append(answer.contentType).append("\r\n");
        }
        head_.append("Cache-Control: no-store\r\n");
        for (const auto& [name, value] : answer.headers) {
            head_.append(name).append(": ").append(value).append("\r\n");
        }
        if (!keepAlive_) {
            head_.append("Connection: close\r\n");
        }
        // No length where the status says there is no body (1xx, 204, 304). An answer to HEAD
        // states the length of the body a GET would get and sends none.
        if (!(status / 100 == 1 || status == 204 || status == 304)) {
            head_.append("Content-Length: ").append(std::to_string(answer.body.size())).append("\r\n");
        }
        head_.append("\r\n");
        body_ = std::move(answer.body);
        if (status / 100 == 1 || status == 204 || status == 304 || headRequest_) {
            body_.clear();
        }
        request_ = {};
        stream_.expires_after(limits_.bodyTimeout);
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body_)};
        asio::async_write(stream_, buffers,
                          [self = shared_from_this(), closing](boost::system::error_code ec, std::size_t) {
                              // A large answer's memory is not kept for an idle connection.
                              if (self->body_.capacity() > IdleBufferBytes) {
                                  self->body_ = std::string();
                              }
                              if (ec) {
                                  self->Shut();
                              } else if (closing) {
                                  self->Linger();
                              } else if (!self->keepAlive_) {
                                  self->Shut();
                              } else {
                                  self->ReadNext();
                              }
                          });
    }

    // An answer that ends the connection: the request cannot be read on from here.
    void Refuse(int status, std::string_view code, std::string_view message) {
        parser_.reset();
        ServerResponse answer;
        answer.status = status;
        answer.SetContent(ErrorJson(code, message), "application/json; charset=utf-8");
        Write(std::move(answer), true);
    }

    void Linger() {
        boost::system::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        buffer_.clear();
        buffer_.shrink_to_fit();
        lingerUntil_ = std::chrono::steady_clock::now() + LingerTime;
        Drain();
    }

    void Drain() {
        const auto left = lingerUntil_ - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero() || drained_ >= LingerBytes) {
            Shut();
            return;
        }
        stream_.expires_after(left);
        stream_.async_read_some(asio::buffer(drain_),
                                [self = shared_from_this()](boost::system::error_code ec, std::size_t got) {
                                    if (ec) {
                                        self->Shut();
                                        return;
                                    }
                                    self->drained_ += got;
                                    self->Drain();
                                });
    }

    void Shut() {
        boost::system::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    Impl& server_;
    const HttpLimits& limits_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    ServerRequest::Message request_;
    // The answer being written; kept until the write completes.
    std::string head_;
    std::string body_;
    bool keepAlive_ = true;
    // The request being answered is a HEAD (known once its header is read).
    bool headRequest_ = false;
    const std::string address_;
    std::chrono::steady_clock::time_point lingerUntil_;
    std::size_t drained_ = 0;
    std::array<char, 16384> drain_{};
};

void HttpServer::Impl::Admit(tcp::socket socket) {
    boost::system::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec) {
        return;
    }
    auto address = remote.address().is_v6() && remote.address().to_v6().is_v4_mapped()
                       ? asio::ip::make_address_v4(asio::ip::v4_mapped, remote.address().to_v6()).to_string()
                       : remote.address().to_string();
    if (!Reserve(address)) {
        socket.close(ec);
        return;
    }
    std::shared_ptr<Connection> connection;
    try {
        connection = std::make_shared<Connection>(*this, std::move(socket), address);
    } catch (...) {
        // The connection's destructor did not run, so give the reservation back here.
        Release(address);
        return;
    }
    {
        std::lock_guard lock(connectionsMutex_);
        connections_.emplace(connection.get(), connection);
    }
    if (stopped_.load()) {
        // Admitted while Stop was closing the others; Stop's snapshot may have missed it.
        connection->Close();
        return;
    }
    asio::dispatch(connection->Executor(), [connection] { connection->Begin(); });
}

void HttpServer::Impl::CloseAll() {
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto& [key, weak] : connections_) {
            if (auto connection = weak.lock()) {
                open.push_back(std::move(connection));
            }
        }
    }
    for (auto& connection : open) {
        connection->Close();
    }
}

HttpServer::HttpServer(Options options, Handler handler, SlowRequest slow)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(slow))) {}

HttpServer::~HttpServer() = default;

int HttpServer::Start() { return impl_->Start(); }

void HttpServer::Stop() { impl_->Stop(); }

}  // namespace companion
