// HttpServer over real sockets on loopback, with small limits: what a hostile or broken client can
// send (pipelined requests, conflicting lengths, control characters, oversized headers and chunked
// bodies, idle and surplus connections) and what it gets back.

#include "backend/HttpServer.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace companion::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A client socket with a receive bound, so a test never waits without end.
class RawClient {
public:
    // Binds to `source` before connecting, so the server sees that address as its peer; a test can
    // play two clients from one machine by passing different loopback addresses.
    explicit RawClient(int port, const char* source = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval bound{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        // The port stays zero from the value initialisation, which leaves the choice of a free
        // local port to the kernel.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Only the result is kept, for the test to judge. The kernel can complete a connect before
        // the server has looked at the connection, so true does not mean that the server will keep
        // it.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }
    // A copy would hold the same descriptor, and the second destructor would close it again,
    // perhaps after the number had been reused.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error
    // return; without it SIGPIPE would end the whole test process.
    void Send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // Everything until the server closes the connection (or the receive bound passes).
    std::string ReadToEnd() {
        std::string answer;
        char buffer[4096];
        for (;;) {
            const auto got = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero is an orderly close by the peer, while a negative result is an error, such as
            // the receive bound passing or a reset. Only the first counts as closed by the server;
            // both return what had arrived so far.
            if (got <= 0) {
                closedByServer_ = got == 0;
                return answer;
            }
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Reads until the text holds `needle`; returns what was read.
    std::string ReadUntil(const std::string& needle) {
        std::string answer;
        char buffer[4096];
        // Searches all the text gathered so far, so a needle split between two reads is still
        // found. The result may run past the needle, or lack it if the connection ended or the
        // bound passed first.
        while (answer.find(needle) == std::string::npos) {
            const auto got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        return answer;
    }

    // Meaningful only after ReadToEnd, the one method that sets it; ReadUntil leaves it unchanged
    // even when it meets the end of the connection.
    bool ClosedByServer() const { return closedByServer_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByServer_ = false;
};

class HttpServerTest : public ::testing::Test {
protected:
    // Each test calls this itself, after settling its limits, because they are handed over when
    // the server is constructed. Clients can be made only afterwards, when port_ holds the port
    // the server reports.
    void Start(HttpLimits limits) {
        HttpServer::Options options;
        options.limits = limits;
        options.eventThreads = 2;
        server_ = std::make_unique<HttpServer>(
            options,
            [](const ServerRequest& request, ServerResponse& response) {
                // Echoes what the handler saw, so a test can tell requests and bodies apart.
                response.SetContent(std::string(request.Method()) + " " + std::string(request.Target()) +
                                        " body=" + request.Body() + ";",
                                    "text/plain");
            },
            nullptr);
        port_ = server_->Start();
    }
    void TearDown() override {
        // The pointer is still null if a test ended before calling Start.
        if (server_) {
            server_->Stop();
        }
    }

    // Limits low enough to be crossed with a few kilobytes; the fields not set here keep their
    // defaults. Tests that need short time-outs or a connection cap start from this and change
    // those fields.
    static HttpLimits Small() {
        HttpLimits limits;
        limits.headerBytes = 2048;
        limits.bodyBytes = 4096;
        return limits;
    }

    std::unique_ptr<HttpServer> server_;
    int port_ = 0;
};

// The four requests go out in one send, with bodies framed in both ways: by length (abc) and by
// chunks (one chunk of 2 bytes, de, then the zero chunk). The last asks for a close, which lets
// ReadToEnd finish without waiting for a time-out.
TEST_F(HttpServerTest, AnswersPipelinedRequestsInOrder) {
    Start(Small());
    RawClient client(port_);
    ASSERT_TRUE(client.Connected());
    client.Send(
        "GET /one HTTP/1.1\r\nHost: x\r\n\r\n"
        "POST /two HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
        "POST /three HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nde\r\n0\r\n\r\n"
        "GET /four HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string answer = client.ReadToEnd();
    const auto one = answer.find("GET /one body=;");
    const auto two = answer.find("POST /two body=abc;");
    const auto three = answer.find("POST /three body=de;");
    const auto four = answer.find("GET /four body=;");
    // These come before the order checks because npos is the largest size_t: a missing fourth
    // answer would otherwise pass as coming after the third.
    ASSERT_NE(one, std::string::npos) << answer;
    ASSERT_NE(two, std::string::npos) << answer;
    ASSERT_NE(three, std::string::npos) << answer;
    ASSERT_NE(four, std::string::npos) << answer;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_LT(three, four);
}

// The handler's body for a HEAD is counted in Content-Length and never sent: the next answer on the
// connection follows the header section at once.
TEST_F(HttpServerTest, AnswersHeadWithTheLengthOfTheBodyAndNoBody) {
    Start(Small());
    RawClient client(port_);
    ASSERT_TRUE(client.Connected());
    client.Send(
        "HEAD /one HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /two HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string answer = client.ReadToEnd();
    const auto end = answer.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << answer;
    // The four added characters are the blank line's own CRLF CRLF, so what follows starts at the
    // first byte after the HEAD answer's header section.
    const std::string head = answer.substr(0, end + 4);
    EXPECT_THAT(head, StartsWith("HTTP/1.1 200 OK\r\n"));
    // The expected length is that of the echo the handler built, 16 characters for "HEAD /one
    // body=;".
    EXPECT_THAT(head, HasSubstr("Content-Length: " + std::to_string(std::string("HEAD /one body=;").size()) + "\r\n"));
    EXPECT_THAT(answer.substr(end + 4), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(answer, Not(HasSubstr("HEAD /one body=;")));
    EXPECT_THAT(answer, HasSubstr("GET /two body=;"));
}

TEST_F(HttpServerTest, RefusesAmbiguousLengthsAndControlCharactersInHeaderValuesWith400) {
    Start(Small());
    // The NUL is added as a single char, since a string literal converted to std::string would
    // stop there and lose the tail. The z after \x01 and \x7f is no hex digit, so it ends the
    // escape.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"two different lengths", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde"},
        {"two lengths in one field", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 3, 5\r\n\r\nabcde"},
        {"a length beside chunked",
         "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n0\r\n\r\n"},
        {"a NUL in a value",
         std::string("GET /x HTTP/1.1\r\nHost: x\r\nAuthorization: bearer abc") + '\0' + "tail\r\n\r\n"},
        {"a control character in a value", "GET /x HTTP/1.1\r\nHost: x\r\nX-Name: a\x01z\r\n\r\n"},
        {"DEL in a value", "GET /x HTTP/1.1\r\nHost: x\r\nX-Name: a\x7fz\r\n\r\n"},
        {"a line that is no field", "GET /x HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n"},
    };
    // Each case needs its own connection, because the server is expected to close it after the
    // 400: once the framing is in doubt, nobody can say where a next request would begin.
    for (const auto& [name, request] : cases) {
        RawClient client(port_);
        client.Send(request);
        const std::string answer = client.ReadToEnd();
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 400")) << name;
        EXPECT_THAT(answer, HasSubstr("\"error\":\"bad_request\"")) << name;
        EXPECT_THAT(answer, Not(HasSubstr("body="))) << name << ": reached the handler";
        EXPECT_TRUE(client.ClosedByServer()) << name;
    }
}

TEST_F(HttpServerTest, ChunkedBodiesAreHeldToTheBodyLimit) {
    Start(Small());
    // Builds the body from whole chunks of 1000 bytes (3e8 in hexadecimal), so a size is rounded
    // up to the next thousand: 4000 gives four chunks and 4500 would give five.
    const auto chunked = [](std::size_t bytes) {
        std::string request = "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (std::size_t sent = 0; sent < bytes; sent += 1000) {
            request += "3e8\r\n" + std::string(1000, 'v') + "\r\n";
        }
        return request + "0\r\n\r\n";
    };
    {
        RawClient client(port_);
        // 4000 bytes stay under the limit of 4096. The request leaves the connection open, so the
        // answer is read up to the semicolon that ends the echo, not to a close.
        client.Send(chunked(4000));
        const std::string answer = client.ReadUntil(";");
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
        EXPECT_THAT(answer, HasSubstr("body=" + std::string(4000, 'v') + ";"));
    }
    {
        RawClient client(port_);
        // Four chunks still fit; the fifth takes the total from 4000 to 5000, past 4096. No length
        // was declared, so the excess shows only as the chunks are counted.
        client.Send(chunked(5000));
        const std::string answer = client.ReadToEnd();
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 413"));
        EXPECT_THAT(answer, HasSubstr("payload_too_large"));
        EXPECT_THAT(answer, Not(HasSubstr("body=")));
    }
    {
        RawClient client(port_);
        // One byte over the limit, with no body sent: the refusal has to come from the declared
        // length alone.
        client.Send("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 4097\r\n\r\n");
        EXPECT_THAT(client.ReadToEnd(), StartsWith("HTTP/1.1 413"));
    }
}

TEST_F(HttpServerTest, HeaderSectionsOverTheLimitAnswer431) {
    Start(Small());
    {
        RawClient fits(port_);
        fits.Send("GET /x HTTP/1.1\r\nHost: x\r\nX-Fill: " + std::string(1500, 'a') + "\r\nConnection: close\r\n\r\n");
        EXPECT_THAT(fits.ReadToEnd(), StartsWith("HTTP/1.1 200"));
    }
    // Many short lines, as a stream of header lines would send them.
    RawClient client(port_);
    std::string request = "GET /x HTTP/1.1\r\nHost: x\r\n";
    // The lines take 8 to 10 bytes each, 3890 in all, against a limit of 2048. No blank line
    // follows, so the server must refuse before the header section is complete.
    for (int line = 0; line < 400; ++line) {
        request += "X-" + std::to_string(line) + ": a\r\n";
    }
    client.Send(request);
    const std::string answer = client.ReadToEnd();
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 431"));
    EXPECT_THAT(answer, HasSubstr("headers_too_large"));
    EXPECT_TRUE(client.ClosedByServer());
}

TEST_F(HttpServerTest, ClosesIdleAndStalledConnectionsAfterTheirTimeOuts) {
    HttpLimits limits = Small();
    limits.idleTimeout = std::chrono::milliseconds(100);
    limits.headerTimeout = std::chrono::milliseconds(100);
    Start(limits);
    RawClient idle(port_);
    RawClient stalled(port_);
    // Stops inside a field, so this connection has begun a request and waits under the header
    // time-out, while the other has sent nothing and waits under the idle one.
    stalled.Send("GET /x HTTP/1.1\r\nHost:");
    // The receive bound (10 s) ends the wait if the server never closes.
    EXPECT_EQ(idle.ReadToEnd(), "");
    EXPECT_TRUE(idle.ClosedByServer());
    EXPECT_EQ(stalled.ReadToEnd(), "");
    EXPECT_TRUE(stalled.ClosedByServer());

    // After an answer, a kept-alive connection is idle again and closed the same way.
    RawClient kept(port_);
    kept.Send("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_THAT(kept.ReadToEnd(), StartsWith("HTTP/1.1 200"));
    EXPECT_TRUE(kept.ClosedByServer());
}

TEST_F(HttpServerTest, LimitsConnectionsPerClientAddress) {
    HttpLimits limits = Small();
    limits.maxConnectionsPerAddress = 2;
    Start(limits);
    const std::string request = "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
    RawClient first(port_);
    RawClient second(port_);
    first.Send(request);
    second.Send(request);
    // Reading both answers first makes sure the server has taken in, and still holds, the two
    // connections that use up the allowance before the third one is opened.
    ASSERT_THAT(first.ReadUntil(";"), StartsWith("HTTP/1.1 200"));
    ASSERT_THAT(second.ReadUntil(";"), StartsWith("HTTP/1.1 200"));

    RawClient surplus(port_);
    // The surplus client gets no HTTP answer at all, not even an error status. Whether its connect
    // succeeded is not checked, since the kernel may accept it before the server drops it.
    surplus.Send(request);
    EXPECT_EQ(surplus.ReadToEnd(), "");

    // Another address has its own allowance.
    RawClient elsewhere(port_, "127.0.0.2");
    ASSERT_TRUE(elsewhere.Connected());
    elsewhere.Send(request);
    EXPECT_THAT(elsewhere.ReadUntil(";"), StartsWith("HTTP/1.1 200"));
}

}  // namespace
}  // namespace companion::testing
