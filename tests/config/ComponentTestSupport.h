#pragma once
// Helpers shared by the config component tests: the shared scene harness, a temporary settings
// directory, and the main-thread binding for members built before the harness.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/async/MainThread.h"
#include "tests/support/SceneHarness.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::testing {

using test::kBound;

// Makes the test's thread the main thread from construction on, for members built before the
// harness (the settings store checks its thread).
struct MainThreadBinding {
    MainThreadBinding() { MainThread::BindCurrentThread(); }
};

using companion::TemporaryDirectory;

using test::SceneHarness;

}  // namespace companion::testing
