// NonBlockingLogSink over real pipes: a destination that does not read, one that reads again, one
// that has gone away, and the lines still queued when the sink is destroyed.

#include "backend/NonBlockingLogSink.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace companion::testing {
namespace {

constexpr auto Bound = std::chrono::seconds(20);

class Pipe {
public:
    explicit Pipe(int capacityBytes = 0) {
        if (::pipe2(fds_, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
        }
        if (capacityBytes > 0) {
            ::fcntl(fds_[1], F_SETPIPE_SZ, capacityBytes);
        }
    }
    ~Pipe() {
        CloseReadEnd();
        ::close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int WriteEnd() const { return fds_[1]; }
    int Capacity() const { return ::fcntl(fds_[1], F_GETPIPE_SZ); }
    void CloseReadEnd() {
        if (fds_[0] >= 0) {
            ::close(fds_[0]);
            fds_[0] = -1;
        }
    }

    // Whole lines, waiting at most until the deadline for each read; a cut line stays in `partial`.
    std::vector<std::string> ReadLines(std::chrono::steady_clock::time_point deadline) {
        pollfd ready{fds_[0], POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::vector<std::string> lines;
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return lines;
        }
        char buffer[65536];
        const auto got = ::read(fds_[0], buffer, sizeof buffer);
        if (got > 0) {
            partial.append(buffer, static_cast<std::size_t>(got));
        }
        for (auto end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
            lines.push_back(partial.substr(0, end));
            partial.erase(0, end + 1);
        }
        return lines;
    }

    std::string partial;

private:
    int fds_[2] = {-1, -1};
};

std::string Numbered(int i) { return "line " + std::to_string(i) + " " + std::string(80, 'x') + "\n"; }

// With the pipe and the queue full, Deliver returns at once and drops. Once the pipe is read, the
// lines that were kept arrive whole and in order, and the report counts exactly those dropped.
TEST(NonBlockingLogSinkTest, AFullDestinationDropsAndCountsLinesAndReportsThemOnceItReads) {
    Pipe pipe(4096);
    NonBlockingLogSink sink(8 * 1024, std::chrono::milliseconds(2000), pipe.WriteEnd());
    const int lines = 2 * (pipe.Capacity() + 8 * 1024) / static_cast<int>(Numbered(0).size());
    for (int i = 0; i < lines; ++i) {
        sink.Deliver(pipe.WriteEnd(), Numbered(i));
    }
    EXPECT_GT(sink.DroppedLines(), 0u);

    const std::regex report(
        R"(^warning: (\d+) log lines were dropped while the log's destination was not reading them$)");
    const std::regex numbered(R"(^line (\d+) x{80}$)");
    int arrived = 0;
    int reported = 0;
    int last = -1;
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    while (arrived + reported < lines && std::chrono::steady_clock::now() < deadline) {
        for (const auto& line : pipe.ReadLines(deadline)) {
            std::smatch match;
            if (std::regex_match(line, match, report)) {
                reported += std::stoi(match[1].str());
            } else if (std::regex_match(line, match, numbered)) {
                const int index = std::stoi(match[1].str());
                EXPECT_GT(index, last);
                last = index;
                ++arrived;
            } else {
                ADD_FAILURE() << "not a line that was delivered: " << line;
            }
        }
    }
    EXPECT_EQ(arrived + reported, lines) << arrived << " arrived, " << reported << " reported dropped";
    EXPECT_EQ(static_cast<std::uint64_t>(reported), sink.DroppedLines());
    EXPECT_TRUE(pipe.partial.empty()) << pipe.partial;
    ASSERT_TRUE(sink.Drain(Bound));
}

// Lines go to the descriptor they were delivered for, and the destructor writes what is queued
// before it returns.
TEST(NonBlockingLogSinkTest, WritesEachLineToItsDescriptorAndEverythingQueuedBeforeItIsDestroyed) {
    Pipe out;
    Pipe errors;
    constexpr int lines = 100;  // well within the pipes' capacity, so nothing waits for a reader
    std::vector<std::string> expectedOut;
    std::vector<std::string> expectedErrors;
    {
        NonBlockingLogSink sink;
        for (int i = 0; i < lines; ++i) {
            const std::string line = Numbered(i);
            sink.Deliver(i % 3 == 0 ? out.WriteEnd() : errors.WriteEnd(), line);
            (i % 3 == 0 ? expectedOut : expectedErrors).push_back(line.substr(0, line.size() - 1));
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    for (auto [pipe, expected] : {std::pair{&out, &expectedOut}, std::pair{&errors, &expectedErrors}}) {
        std::vector<std::string> arrived;
        while (arrived.size() < expected->size() && std::chrono::steady_clock::now() < deadline) {
            for (auto& line : pipe->ReadLines(deadline)) {
                arrived.push_back(line);
            }
        }
        EXPECT_EQ(arrived, *expected);
    }
}

// A destination that has gone away (a pipe without a reader) drops every line; the broken pipe does
// not end the process.
TEST(NonBlockingLogSinkTest, ADestinationThatHasGoneAwayDropsLinesWithoutEndingTheProcess) {
    Pipe pipe;
    pipe.CloseReadEnd();
    NonBlockingLogSink sink(NonBlockingLogSink::DefaultCapacityBytes, std::chrono::milliseconds(2000), pipe.WriteEnd());
    for (int i = 0; i < 10; ++i) {
        sink.Deliver(pipe.WriteEnd(), Numbered(i));
    }
    ASSERT_TRUE(sink.Drain(Bound));
    EXPECT_EQ(sink.DroppedLines(), 10u);
}

}  // namespace
}  // namespace companion::testing
