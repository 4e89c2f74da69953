// The async core's hot paths, each beside a reference measured in the same run:
// - a completion source completing a task that is then read, against std::promise / std::future
//   doing the same hand-over;
// - a coroutine awaiting a completed task, against a plain call of a function returning the value
//   (the cost of the coroutine frame and the state, nothing else);
// - raising an event with four handlers, against calling the same four std::function objects from a
//   vector (the least a multicast can do);
// - a thread-pool round trip (Run, then Wait), against a plain hand-off of a std::function to one
//   long-lived thread under a mutex and two condition variables (the least a pool of one can do).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/async/Event.h"
#include "platform/async/Task.h"
#include "platform/async/TaskCompletionSource.h"
#include "platform/async/ThreadPool.h"

namespace {

using companion::Event;
using companion::Task;
using companion::TaskCompletionSource;
using companion::ThreadPool;

void BM_TaskCompletionSourceHandOver(benchmark::State& state) {
    for (auto _ : state) {
        TaskCompletionSource<int> source;
        auto task = source.GetTask();
        source.SetResult(1);
        benchmark::DoNotOptimize(task.Result());
    }
}
BENCHMARK(BM_TaskCompletionSourceHandOver);

void BM_TaskCompletionSourceHandOver_StdPromiseReference(benchmark::State& state) {
    for (auto _ : state) {
        std::promise<int> promise;
        auto future = promise.get_future();
        promise.set_value(1);
        benchmark::DoNotOptimize(future.get());
    }
}
BENCHMARK(BM_TaskCompletionSourceHandOver_StdPromiseReference);

Task<int> Value(int value) { co_return value; }
Task<int> AwaitValue(int value) { co_return co_await Value(value) + 1; }

void BM_AwaitCompletedTask(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        auto task = AwaitValue(value);
        value = task.Result() & 0xff;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_AwaitCompletedTask);

[[gnu::noinline]] int PlainValue(int value) { return value; }
[[gnu::noinline]] int PlainAwaitValue(int value) { return PlainValue(value) + 1; }

void BM_AwaitCompletedTask_PlainCallReference(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        value = PlainAwaitValue(value) & 0xff;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_AwaitCompletedTask_PlainCallReference);

void BM_EventRaiseFourHandlers(benchmark::State& state) {
    Event<int> event;
    long sum = 0;
    std::vector<companion::Subscription> subscriptions;
    for (int i = 0; i < 4; ++i) subscriptions.push_back(event.Subscribe([&sum](int n) { sum += n; }));
    for (auto _ : state) event.Raise(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EventRaiseFourHandlers);

void BM_EventRaiseFourHandlers_FunctionVectorReference(benchmark::State& state) {
    std::vector<std::function<void(int)>> handlers;
    long sum = 0;
    for (int i = 0; i < 4; ++i) handlers.emplace_back([&sum](int n) { sum += n; });
    for (auto _ : state)
        for (const auto& handler : handlers) handler(1);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_EventRaiseFourHandlers_FunctionVectorReference);

void BM_ThreadPoolRoundTrip(benchmark::State& state) {
    ThreadPool pool(1);
    for (auto _ : state) {
        auto task = pool.Run([] { return 1; });
        if (!task.Wait(std::chrono::seconds(10))) state.SkipWithError("the pool did not answer");
        benchmark::DoNotOptimize(task.Result());
    }
}
BENCHMARK(BM_ThreadPoolRoundTrip);

// One long-lived thread that runs what it is handed, one item at a time.
class PlainHandOff {
public:
    PlainHandOff()
        : worker_([this] {
              std::unique_lock lock(mutex_);
              while (true) {
                  handed_.wait(lock, [this] { return quit_ || work_; });
                  if (quit_) return;
                  auto work = std::exchange(work_, nullptr);
                  lock.unlock();
                  const int result = work();
                  lock.lock();
                  result_ = result;
                  done_ = true;
                  finished_.notify_one();
              }
          }) {}
    ~PlainHandOff() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        handed_.notify_one();
        worker_.join();
    }
    int RoundTrip(std::function<int()> work) {
        std::unique_lock lock(mutex_);
        work_ = std::move(work);
        done_ = false;
        handed_.notify_one();
        finished_.wait(lock, [this] { return done_; });
        return result_;
    }

private:
    std::mutex mutex_;
    std::condition_variable handed_;
    std::condition_variable finished_;
    std::function<int()> work_;  // guarded by mutex_
    int result_ = 0;             // guarded by mutex_
    bool done_ = false;          // guarded by mutex_
    bool quit_ = false;          // guarded by mutex_
    std::thread worker_;
};

void BM_ThreadPoolRoundTrip_PlainHandOffReference(benchmark::State& state) {
    PlainHandOff thread;
    for (auto _ : state) benchmark::DoNotOptimize(thread.RoundTrip([] { return 1; }));
}
BENCHMARK(BM_ThreadPoolRoundTrip_PlainHandOffReference);

}  // namespace

BENCHMARK_MAIN();
