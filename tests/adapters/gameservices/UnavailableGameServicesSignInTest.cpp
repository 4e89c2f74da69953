/*
 * Checks that the sign-in calls answer through their callbacks before they return, since the
 * results are read straight afterwards with no wait.
 */
#include "adapters/gameservices/UnavailableGameServicesSignIn.h"

#include <gtest/gtest.h>

#include <optional>

namespace companion {
namespace {

TEST(UnavailableGameServicesSignInTest, EverySignInReportsNotAvailableAndNoCode) {
    UnavailableGameServicesSignIn signIn;
    signIn.Activate();
    std::optional<SignInStatus> silent;
    std::optional<SignInStatus> manual;
    // The optional tells a callback that delivered an empty code from one that never ran.
    std::optional<std::string> code;
    signIn.Authenticate([&](SignInStatus status) { silent = status; });
    signIn.ManuallyAuthenticate([&](SignInStatus status) { manual = status; });
    signIn.RequestServerSideAccess(true, [&](std::string value) { code = std::move(value); });
    EXPECT_EQ(silent, SignInStatus::NotAvailable);
    EXPECT_EQ(manual, SignInStatus::NotAvailable);
    EXPECT_EQ(code, "");
}

}  // namespace
}  // namespace companion
