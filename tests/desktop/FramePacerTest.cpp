// The window's pacing on a virtual display: a frame's wait ends at once for posted work and for a
// key or button, and only at its end for pointer motion.
#include "desktop/FramePacer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/async/MainThread.h"

namespace companion::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class FramePacerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }

    FramePacerTest() {
        MainThread::BindCurrentThread();
        // SDL sleeps on the display only while a window is there to wake.
        window = SDL_CreateWindow("pacer", 0, 0, 64, 64, 0);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ~FramePacerTest() override {
        SDL_DestroyWindow(window);
        MainThread::Clear();
    }
    // Waits one frame; returns how long it took and what it handled.
    Clock::duration WaitOnce(FramePacer& pacer) {
        const auto start = Clock::now();
        pacer.Wait([this](const SDL_Event& event) { handled.push_back(event.type); });
        return Clock::now() - start;
    }
    static void PushKeyUp() {
        SDL_Event event{};
        event.type = SDL_KEYUP;
        event.key.keysym.sym = SDLK_SPACE;
        event.key.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    SDL_Window* window = nullptr;
    std::vector<Uint32> handled;
};

TEST_F(FramePacerTest, PostedWorkAndAReleaseFromAnyThreadEndTheWaitAtOnce) {
    FramePacer pacer(30s);
    std::thread([] { MainThread::Post([] {}); }).join();
    EXPECT_LT(WaitOnce(pacer), 10s) << "posted work waited for the frame's end";
    ASSERT_FALSE(handled.empty());
    EXPECT_GE(handled.back(), static_cast<Uint32>(SDL_USEREVENT)) << "the wait ended on the pacer's wake-up";
    EXPECT_EQ(MainThread::Drain(), 1u);

    std::thread(PushKeyUp).join();
    EXPECT_LT(WaitOnce(pacer), 10s) << "the release waited for the frame's end";
    EXPECT_EQ(handled.back(), static_cast<Uint32>(SDL_KEYUP));
}

TEST_F(FramePacerTest, PointerMotionIsHandledWithoutCuttingTheFrameShort) {
    const auto start = Clock::now();
    FramePacer pacer(150ms);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&motion);
    WaitOnce(pacer);
    EXPECT_GE(Clock::now() - start, 150ms);
    EXPECT_NE(std::find(handled.begin(), handled.end(), static_cast<Uint32>(SDL_MOUSEMOTION)), handled.end());
}

}  // namespace
}  // namespace companion::test
