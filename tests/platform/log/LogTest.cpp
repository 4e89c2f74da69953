/*
 * Checks where a log line ends up. A LogCapture takes lines while it lives, the innermost one
 * first, and keeps app lines apart from console lines; without a capture an installed sink gets
 * them. The logger's switch and sink are shared by the whole process, so what a test sets there
 * outlasts the test unless it is undone.
 */
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace companion {
namespace {

TEST(LogTest, CaptureSeparatesSinksAndLevels) {
    LogCapture capture;
    Log::App("diagnostic");
    Log::Info("hello");
    Log::Warning("careful");
    Log::Error("broken");
    Log::Exception(std::make_exception_ptr(std::runtime_error("boom")));
    // An int is no std::exception and has no message to show, hence "unknown exception" below.
    Log::UnhandledError(std::make_exception_ptr(42));

    EXPECT_EQ(capture.AppLines(), std::vector<std::string>{"diagnostic"});
    EXPECT_EQ(capture.ConsoleLines(),
              (std::vector<std::string>{"hello", "careful", "broken", "boom", "Unhandled error: unknown exception"}));
    // The filter matches this level alone; the more severe lines are left out.
    EXPECT_EQ(capture.ConsoleLines(LogLevel::Warning), std::vector<std::string>{"careful"});
    EXPECT_EQ(capture.ConsoleLines(LogLevel::Exception),
              (std::vector<std::string>{"boom", "Unhandled error: unknown exception"}));
}

TEST(LogTest, AppLoggerSwitchIsRestoredAfterCapture) {
    Log::SetAppLoggerEnabled(false);
    {
        LogCapture capture;
        // A capture switches the app logger on for itself, even when it was off before.
        EXPECT_TRUE(Log::AppLoggerEnabled());
        Log::SetAppLoggerEnabled(false);
        Log::App("dropped");
        EXPECT_TRUE(capture.AppLines().empty());
    }
    EXPECT_FALSE(Log::AppLoggerEnabled());
}

TEST(LogTest, NestedCaptureReceivesUntilItEnds) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Info("inner");
        EXPECT_EQ(inner.ConsoleLines(), std::vector<std::string>{"inner"});
    }
    Log::Info("outer");
    // The line logged during the inner capture is not passed on to the outer one.
    EXPECT_EQ(outer.ConsoleLines(), std::vector<std::string>{"outer"});
}

TEST(LogTest, LinesFromManyThreadsArriveWhole) {
    LogCapture capture;
    std::vector<std::thread> threads;
    // Four threads of 100 lines make the 400 expected. Each thread copies t, as the loop goes on
    // changing it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) Log::Info("thread " + std::to_string(t));
        });
    for (auto& th : threads) th.join();
    auto lines = capture.ConsoleLines();
    ASSERT_EQ(lines.size(), 400u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    for (const auto& l : lines) EXPECT_EQ(l.rfind("thread ", 0), 0u) << l;
}

// A sink receives each line no capture takes, whole with its prefix, for the stream it belongs on;
// a capture still takes precedence, and removing the sink ends delivery.
TEST(LogTest, AnInstalledSinkReceivesTheLinesNoCaptureTakes) {
    struct Recorder : Log::Sink {
        void Deliver(int descriptor, std::string_view text) override {
            // Copied, because a view need not stay valid after the call.
            lines.emplace_back(descriptor, std::string(text));
        }
        std::vector<std::pair<int, std::string>> lines;
    } sink;
    Log::SetSink(&sink);
    Log::Info("hello");
    Log::Error("broken");
    {
        LogCapture capture;
        Log::Warning("captured");
        EXPECT_EQ(capture.ConsoleLines(), std::vector<std::string>{"captured"});
    }
    // Removed before the local sink goes out of scope, since the logger was given only its
    // address.
    Log::SetSink(nullptr);
    Log::Info("written at once");
    // Descriptor 1 is standard output and 2 standard error; prefix and line end are already part
    // of the text.
    EXPECT_EQ(sink.lines, (std::vector<std::pair<int, std::string>>{{1, "hello\n"}, {2, "error: broken\n"}}));
}

}  // namespace
}  // namespace companion
