/*
 * Exercises RecognitionSessionThread through a session body and a recognizer that the tests steer
 * by hand. Gates hold the body at chosen points (preparing, running, finishing), so a test can
 * call start, stop, quit or delete while the thread is known to be there. EventLog records which
 * events came out, in what order and on which thread. A normal session gives SessionStarted,
 * Recognized and SessionStopped, and the tests check when the start and stop tasks complete
 * relative to these.
 */
#include "platform/speech/recognition/RecognitionSessionThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"

namespace companion {
namespace {

using namespace std::chrono_literals;
// Far longer than a passing test needs; it turns a hang into a failure.
constexpr auto kBound = 10s;

// A one-way gate between threads; every wait is bounded.
class Gate {
public:
    explicit Gate(bool open = false) : open_(open) {}
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // True once open; false when `stop` is requested first or the bound passes.
    bool Wait(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        // Returns the state of the gate and not the reason for waking, so a gate that is already
        // open gives true at once. The default token never asks for a stop.
        return changed_.wait_for(lock, stop, kBound, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    // The _any variant is needed because only it has waits that take a stop token.
    std::condition_variable_any changed_;
    bool open_;
};

// A session the test steers: it runs until it is stopped or `ends` opens, then (while `finishes`
// is closed) goes on finishing, and raises one Recognized as its last event.
class SteeredBody final : public RecognitionSessionThread::Body {
public:
    // A body made unprepared waits in Prepare, and one made unfinishing waits before its last
    // event, until the test opens the gate.
    enum Steering { Free = 0, Unprepared = 1, Unfinishing = 2 };
    // A gate starts open unless its bit is set: with Unprepared (1), prepares is closed and
    // finishes is open.
    SteeredBody(std::shared_ptr<Gate> destroyed, int steering = Free)
        : prepares((steering & Unprepared) == 0),
          finishes((steering & Unfinishing) == 0),
          destroyed_(std::move(destroyed)) {}
    // Tells the test that the last reference to the body is gone. The gate is shared because it
    // has to outlive the body.
    ~SteeredBody() override { destroyed_->Open(); }

    Gate prepares;
    Gate ends;
    Gate finishes;
    Gate stopping;  // opened by the session once it has seen its stop
    std::atomic<int> sessions{0};
    std::atomic<bool> sawQuitting{false};

private:
    void Prepare() override { prepares.Wait(); }
    // Counts up before use, so the first session is "steered-1".
    std::string NextSessionId() override { return "steered-" + std::to_string(++lastId_); }
    void RunSession(const std::stop_token& stop) override {
        ++sessions;
        // Returns on a stop, on ends being opened by the test, or at the bound; the next line
        // tells a stop from the rest.
        ends.Wait(stop);
        if (stop.stop_requested()) stopping.Open();
        finishes.Wait();
        // Read after the finishes gate, so a Quit made while the session was held there is seen.
        sawQuitting = Quitting();
        // Goes through Raise, which hands over the owner, because the recognizer may be gone or
        // have quit by now. The tests for both cases expect no Recognized event.
        Raise([this](SpeechRecognizer& owner) {
            owner.Recognized.Raise(SpeechRecognitionEventArgs{SessionId(), {ResultReason::RecognizedSpeech, "done"}});
        });
    }

    int lastId_ = 0;  // the thread's own
    std::shared_ptr<Gate> destroyed_;
};

class SteeredRecognizer final : public SpeechRecognizer {
public:
    // The body is shared with the test, which keeps its own pointer to open gates and read
    // counters.
    explicit SteeredRecognizer(std::shared_ptr<SteeredBody> body) : sessions_(*this, std::move(body)) {}
    Task<void> StartContinuousRecognitionAsync() override { return sessions_.Start(); }
    Task<void> StopContinuousRecognitionAsync() override { return sessions_.Stop(); }
    void Quit() { sessions_.Quit(); }

private:
    RecognitionSessionThread sessions_;
};

// The events in order as "Kind session-id", and the threads they came on.
class EventLog {
public:
    // The handlers capture this, so the log must outlive any thread that can still raise these
    // events.
    void Attach(SpeechRecognizer& recognizer) {
        subscriptions_.push_back(recognizer.SessionStarted.Subscribe(
            [this](const SessionEventArgs& e) { Add("SessionStarted " + e.SessionId); }));
        subscriptions_.push_back(recognizer.SessionStopped.Subscribe(
            [this](const SessionEventArgs& e) { Add("SessionStopped " + e.SessionId); }));
        subscriptions_.push_back(recognizer.Recognized.Subscribe(
            [this](const SpeechRecognitionEventArgs& e) { Add("Recognized " + e.SessionId); }));
    }
    bool WaitForCount(std::size_t count) {
        // Waits for at least count entries, so events that arrive early do no harm.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kBound, [&] { return entries_.size() >= count; });
    }
    // Returns a copy, as the session thread may still be adding entries.
    std::vector<std::string> Entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    void Add(std::string entry) {
        {
            // Both vectors grow under one lock, so entry i always belongs to thread i.
            std::lock_guard lock(mutex_);
            entries_.push_back(std::move(entry));
            threads_.push_back(std::this_thread::get_id());
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
    std::vector<std::thread::id> threads_;
    // Declared last and so destroyed first, while the mutex and vectors used by the handlers still
    // exist.
    std::vector<Subscription> subscriptions_;
};

class RecognitionSessionThreadTest : public ::testing::Test {
protected:
    // Starts a session of `body` and asks it to stop; an unfinishing body stays stopping until
    // its `finishes` opens.
    Task<void> StartAndStop(SteeredRecognizer& recognizer) {
        // Attached before the start, or SessionStarted could be missed.
        events.Attach(recognizer);
        EXPECT_TRUE(recognizer.StartContinuousRecognitionAsync().Wait(kBound));
        auto stop = recognizer.StopContinuousRecognitionAsync();
        // Opens only once the session has seen its stop. After this an unfinishing body is known
        // to be held at finishes, or about to be.
        EXPECT_TRUE(body->stopping.Wait());
        return stop;
    }

    std::shared_ptr<Gate> destroyed = std::make_shared<Gate>();
    std::shared_ptr<SteeredBody> body = std::make_shared<SteeredBody>(destroyed);
    EventLog events;  // before the recognizer, so it outlives the recognizer's thread
};

TEST_F(RecognitionSessionThreadTest, AStopCompletesOnlyOnceSessionStoppedIsOutAndAFailingHandlerIsLogged) {
    LogCapture log;
    // Both gates are declared before the recognizer, so they are destroyed after it; a handler on
    // its thread uses them.
    Gate stoppedEntered;
    Gate stoppedHandled;
    SteeredRecognizer recognizer(body);
    events.Attach(recognizer);
    // Throws on the session thread. The session must carry on regardless, and the error ends up in
    // the log checked at the end.
    auto failing = recognizer.SessionStarted.Subscribe(
        [](const SessionEventArgs&) { throw std::runtime_error("the handler failed"); });
    auto holding = recognizer.SessionStopped.Subscribe([&](const SessionEventArgs&) {
        stoppedEntered.Open();
        stoppedHandled.Wait();
    });

    auto start = recognizer.StartContinuousRecognitionAsync();
    ASSERT_TRUE(start.Wait(kBound));
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_TRUE(recognizer.StartContinuousRecognitionAsync().IsReady()) << "a start while running is done at once";

    auto stop = recognizer.StopContinuousRecognitionAsync();
    // From here the session thread sits inside the SessionStopped handler, so the stop must still
    // be pending.
    ASSERT_TRUE(stoppedEntered.Wait());
    EXPECT_FALSE(stop.IsReady()) << "the stop completed while SessionStopped was being raised";
    stoppedHandled.Open();
    ASSERT_TRUE(stop.Wait(kBound));

    EXPECT_EQ(events.Entries(), (std::vector<std::string>{"SessionStarted steered-1", "Recognized steered-1",
                                                          "SessionStopped steered-1"}));
    // Handlers run on the session's thread, never on the one that called start or stop.
    for (const auto thread : events.Threads()) EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(body->sessions.load(), 1);
    EXPECT_EQ(log.ConsoleLines(LogLevel::Exception), std::vector<std::string>{"Unhandled error: the handler failed"});
}

TEST_F(RecognitionSessionThreadTest, AStopWithoutASessionIsDoneAtOnceAndCallsOffAStartNotBegun) {
    SteeredRecognizer recognizer(body);
    events.Attach(recognizer);
    EXPECT_TRUE(recognizer.StopContinuousRecognitionAsync().IsReady());

    // A session that ended by itself: a stop after it, and a stop after that stop, have nothing to do.
    body->ends.Open();
    ASSERT_TRUE(recognizer.StartContinuousRecognitionAsync().Wait(kBound));
    ASSERT_TRUE(events.WaitForCount(3));
    // Waits and does not expect the task to be ready, since the third event is logged while
    // SessionStopped is still being raised. The stop after it finds nothing left to wait for.
    ASSERT_TRUE(recognizer.StopContinuousRecognitionAsync().Wait(kBound));
    EXPECT_TRUE(recognizer.StopContinuousRecognitionAsync().IsReady());
    EXPECT_EQ(events.Entries(), (std::vector<std::string>{"SessionStarted steered-1", "Recognized steered-1",
                                                          "SessionStopped steered-1"}));

    // Before the thread is prepared, a start waits; a stop calls it off.
    auto waiting = std::make_shared<SteeredBody>(destroyed, SteeredBody::Unprepared);
    SteeredRecognizer unprepared(waiting);
    auto start = unprepared.StartContinuousRecognitionAsync();
    EXPECT_FALSE(start.IsReady());
    EXPECT_TRUE(unprepared.StopContinuousRecognitionAsync().IsReady());
    // The stop completes the pending start as well, although no session ever began.
    EXPECT_TRUE(start.IsReady());
    // Without this, Prepare would sit in its wait until the bound passes.
    waiting->prepares.Open();
}

TEST_F(RecognitionSessionThreadTest, AStopAskedForFromSessionStoppedOfASessionThatEndedByItselfCompletesAfterIt) {
    std::mutex mutex;
    std::optional<Task<void>> stopFromHandler;  // guarded by mutex
    // Starts as true, so the check below passes only if the handler ran and found the stop
    // pending.
    std::atomic<bool> readyInHandler{true};
    Gate handled;
    SteeredRecognizer recognizer(body);
    events.Attach(recognizer);
    auto stopping = recognizer.SessionStopped.Subscribe([&](const SessionEventArgs&) {
        // The handler asks for the stop but must not wait for it here: the stop completes only
        // after SessionStopped is out, which needs this handler to return.
        auto stop = recognizer.StopContinuousRecognitionAsync();
        readyInHandler = stop.IsReady();
        {
            std::lock_guard lock(mutex);
            stopFromHandler = std::move(stop);
        }
        // Opened after the task is stored, so the test thread finds it there.
        handled.Open();
    });

    ASSERT_TRUE(recognizer.StartContinuousRecognitionAsync().Wait(kBound));
    body->ends.Open();
    ASSERT_TRUE(handled.Wait());
    std::optional<Task<void>> stop;
    {
        std::lock_guard lock(mutex);
        stop = std::move(stopFromHandler);
    }
    ASSERT_TRUE(stop.has_value());
    EXPECT_FALSE(readyInHandler.load()) << "the stop completed before SessionStopped was out";
    EXPECT_TRUE(stop->Wait(kBound));
}

TEST_F(RecognitionSessionThreadTest, AStartWhileTheSessionIsStoppingBeginsTheNextSessionAfterIt) {
    // Replacing the fixture's body destroys it and so opens destroyed, which means that gate says
    // nothing about the new body. The new one has to be in place before the recognizer takes it.
    body = std::make_shared<SteeredBody>(destroyed, SteeredBody::Unfinishing);
    SteeredRecognizer recognizer(body);
    auto stop = StartAndStop(recognizer);
    auto next = recognizer.StartContinuousRecognitionAsync();
    // The first session is held at finishes, so the stop and the new start are both pending until
    // that gate opens.
    EXPECT_FALSE(next.IsReady());
    EXPECT_FALSE(stop.IsReady());
    body->finishes.Open();

    ASSERT_TRUE(stop.Wait(kBound));
    ASSERT_TRUE(next.Wait(kBound));
    ASSERT_TRUE(events.WaitForCount(4));
    EXPECT_EQ(events.Entries(), (std::vector<std::string>{"SessionStarted steered-1", "Recognized steered-1",
                                                          "SessionStopped steered-1", "SessionStarted steered-2"}));
    // The finishes gate is still open from before, so the second session ends as soon as it is
    // stopped.
    ASSERT_TRUE(recognizer.StopContinuousRecognitionAsync().Wait(kBound));
    EXPECT_EQ(body->sessions.load(), 2);
}

TEST_F(RecognitionSessionThreadTest, TheOwnerDestroyedFromItsHandlerOnTheThreadEndsTheThreadWithoutMoreEvents) {
    // Held by a bare pointer because the handler deletes the recognizer on the session thread
    // while the test thread looks at the pointer.
    std::atomic<SteeredRecognizer*> owner{new SteeredRecognizer(body)};
    events.Attach(*owner.load());
    // The exchange comes before the delete, so the pointer is already null when destruction
    // begins.
    auto destroying =
        owner.load()->SessionStarted.Subscribe([&](const SessionEventArgs&) { delete owner.exchange(nullptr); });
    auto start = owner.load()->StartContinuousRecognitionAsync();
    std::weak_ptr<SteeredBody> weak = body;
    // Gives up the test's own reference. While it was held, the body could not be destroyed and
    // the wait below would fail.
    body.reset();

    ASSERT_TRUE(destroyed->Wait()) << "the thread did not end";
    EXPECT_EQ(owner.load(), nullptr);
    // The start task completes even though its recognizer was deleted from inside SessionStarted.
    EXPECT_TRUE(start.IsReady());
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(events.Entries(), std::vector<std::string>{"SessionStarted steered-1"});
}

TEST_F(RecognitionSessionThreadTest, QuitEndsTheThreadWithThePendingTasksCompletedAndNoMoreEvents) {
    // A start still waiting for the thread to be prepared: no session begins.
    auto unprepared = std::make_shared<SteeredBody>(std::make_shared<Gate>(), SteeredBody::Unprepared);
    {
        SteeredRecognizer recognizer(unprepared);
        events.Attach(recognizer);
        auto start = recognizer.StartContinuousRecognitionAsync();
        // Quits while Prepare is still held, so the start has no session yet when its task is
        // completed.
        recognizer.Quit();
        unprepared->prepares.Open();
        EXPECT_TRUE(start.Wait(kBound));
        // After a quit, a start is done at once and begins nothing; the session count below stays
        // 0.
        EXPECT_TRUE(recognizer.StartContinuousRecognitionAsync().IsReady());
    }
    EXPECT_EQ(unprepared->sessions.load(), 0);

    // A stop waiting for a session that is still finishing.
    body = std::make_shared<SteeredBody>(destroyed, SteeredBody::Unfinishing);
    {
        SteeredRecognizer recognizer(body);
        auto stop = StartAndStop(recognizer);
        // Comes before finishes opens, so the body reads Quitting() as true and its Recognized
        // event is dropped.
        recognizer.Quit();
        body->finishes.Open();
        EXPECT_TRUE(stop.Wait(kBound));
    }
    EXPECT_TRUE(body->sawQuitting.load());
    // One entry in all: the unprepared body never began a session, and the second raised nothing
    // after the quit. Both log to the same EventLog.
    EXPECT_EQ(events.Entries(), std::vector<std::string>{"SessionStarted steered-1"});
}

}  // namespace
}  // namespace companion
