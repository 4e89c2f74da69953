#pragma once
// The one logging facade of the app, with its two sinks:
// - the app logger: diagnostics for developers; silent in release builds unless switched on,
// - the console log: the lines users and operators may see (info, warning, error, exception);
//   always on.
// Every function may be called from any thread; lines are delivered whole and in call order.
// Secrets (tokens, keys, authorization codes) must never be passed here.

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace companion {

enum class LogChannel { App, Console };
enum class LogLevel { Info, Warning, Error, Exception };

struct LogLine {
    LogChannel channel = LogChannel::App;
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
public:
    // Where the lines no capture takes go instead of being written at once (a program whose
    // streams may not be read installs one that never blocks). Deliver receives the standard
    // stream's descriptor (1 or 2) and the whole line with its prefix and line break; it is called
    // in call order under the facade's lock, so it must return quickly and never log.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void Deliver(int descriptor, std::string_view text) = 0;
    };
    // Installs a sink (nullptr goes back to writing at once). The sink must stay alive until
    // another one, or nullptr, is installed.
    static void SetSink(Sink* sink);

    // The app logger.
    static void App(std::string_view line);
    // The console log.
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void Exception(std::string_view line);
    // Logs the exception's message; a non-standard exception is logged as "unknown exception".
    static void Exception(const std::exception_ptr& error);
    // An error that escaped fire-and-forget work or a main-thread work item:
    // "Unhandled error: <message>" on the console log at exception level.
    static void UnhandledError(const std::exception_ptr& error);

    // Release builds start with the app logger off, debug builds with it on.
    static void SetAppLoggerEnabled(bool enabled);
    static bool AppLoggerEnabled();

private:
    static void Write(LogChannel channel, LogLevel level, std::string_view line);
    friend class LogCapture;
};

// Captures every line of both sinks while it lives, instead of printing them, and switches the app
// logger on so tests see its lines in any build. Captures nest; the innermost one receives.
// Construct and destroy on one thread; reading the lines is safe from any thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> AppLines() const;
    std::vector<std::string> ConsoleLines() const;
    // Console lines of one level only.
    std::vector<std::string> ConsoleLines(LogLevel level) const;
    void Clear();

private:
    friend class Log;
    LogCapture* previous_ = nullptr;
    bool previousAppEnabled_ = false;
    std::vector<LogLine> lines_;  // guarded by the facade's mutex
};

}  // namespace companion
