/*
 * Each log line funnels into one private write step, which gives it to the innermost live capture,
 * else to the installed sink, else straight to a standard stream. One mutex covers that choice and
 * the delivery, so lines from different threads neither mix nor overtake each other. The app
 * logger's on/off switch is a separate atomic, tested before the lock is taken. Captures form a
 * stack through their saved predecessor pointers.
 */
#include "platform/log/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace companion {
namespace {

// Built on first use, so a line logged during another file's static initialisation still finds a
// constructed mutex.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

#ifdef NDEBUG
std::atomic<bool> appLoggerEnabled{false};
#else
std::atomic<bool> appLoggerEnabled{true};
#endif

LogCapture* activeCapture = nullptr;  // guarded by LogMutex()
Log::Sink* activeSink = nullptr;      // guarded by LogMutex()

// The app channel is tested first, so its lines carry "[app] " whatever their level.
const char* Prefix(LogChannel channel, LogLevel level) {
    if (channel == LogChannel::App) return "[app] ";
    switch (level) {
        case LogLevel::Info:
            return "";
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        case LogLevel::Exception:
            return "exception: ";
    }
    return "";
}

}  // namespace

void Log::App(std::string_view line) {
    if (!appLoggerEnabled.load(std::memory_order_relaxed)) return;
    Write(LogChannel::App, LogLevel::Info, line);
}

void Log::Info(std::string_view line) { Write(LogChannel::Console, LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogChannel::Console, LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogChannel::Console, LogLevel::Error, line); }
void Log::Exception(std::string_view line) { Write(LogChannel::Console, LogLevel::Exception, line); }

void Log::Exception(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so null logs nothing.
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Exception(std::string_view(e.what()));
    } catch (...) {
        Exception(std::string_view("unknown exception"));
    }
}

void Log::UnhandledError(const std::exception_ptr& error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Exception("Unhandled error: " + std::string(e.what()));
    } catch (...) {
        Exception(std::string_view("Unhandled error: unknown exception"));
    }
}

void Log::SetAppLoggerEnabled(bool enabled) { appLoggerEnabled.store(enabled, std::memory_order_relaxed); }
bool Log::AppLoggerEnabled() { return appLoggerEnabled.load(std::memory_order_relaxed); }

void Log::Write(LogChannel channel, LogLevel level, std::string_view line) {
    std::lock_guard lock(LogMutex());
    if (activeCapture != nullptr) {
        // Captured text is stored without prefix or line break; channel and level are kept as
        // fields for the filters below.
        activeCapture->lines_.push_back(LogLine{channel, level, std::string(line)});
        return;
    }
    // Only console info goes to stdout. App lines also have level Info, so the channel must be
    // tested too.
    std::FILE* out = (channel == LogChannel::Console && level == LogLevel::Info) ? stdout : stderr;
    if (activeSink != nullptr) {
        // Error("no route") arrives here as descriptor 2 and "error: no route\n".
        activeSink->Deliver(::fileno(out), std::string(Prefix(channel, level)).append(line).append("\n"));
        return;
    }
    // The precision bounds the read, because a string_view need not end in a zero byte.
    std::fprintf(out, "%s%.*s\n", Prefix(channel, level), static_cast<int>(line.size()), line.data());
    std::fflush(out);
}

// Taking the lock waits out a running Deliver, so the previous sink may be destroyed once this
// returns.
void Log::SetSink(Sink* sink) {
    std::lock_guard lock(LogMutex());
    activeSink = sink;
}

LogCapture::LogCapture() {
    std::lock_guard lock(LogMutex());
    previous_ = activeCapture;
    activeCapture = this;
    // With the logger off, an outer capture saves false and a nested one saves true; unwinding in
    // reverse order ends at false again.
    previousAppEnabled_ = appLoggerEnabled.exchange(true);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(LogMutex());
    activeCapture = previous_;
    // This overwrites any SetAppLoggerEnabled call made while the capture lived.
    appLoggerEnabled.store(previousAppEnabled_);
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(LogMutex());
    return lines_;
}

std::vector<std::string> LogCapture::AppLines() const {
    std::lock_guard lock(LogMutex());
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.channel == LogChannel::App) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::ConsoleLines() const {
    std::lock_guard lock(LogMutex());
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.channel == LogChannel::Console) out.push_back(l.text);
    return out;
}

std::vector<std::string> LogCapture::ConsoleLines(LogLevel level) const {
    std::lock_guard lock(LogMutex());
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.channel == LogChannel::Console && l.level == level) out.push_back(l.text);
    return out;
}

void LogCapture::Clear() {
    std::lock_guard lock(LogMutex());
    lines_.clear();
}

}  // namespace companion
