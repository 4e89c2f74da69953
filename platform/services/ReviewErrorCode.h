#pragma once
// The outcome codes of the store's in-app review flow, and their names as they appear in log lines
// ("Error StoreNotFound"). Which code a real store reports, and when, is the store's own business.
// A plain value; safe from any thread.

#include <string_view>

namespace companion {

enum class ReviewErrorCode {
    None,           // the step succeeded
    StoreNotFound,  // no store app on this device or platform
    RequestFailed,  // the review flow could not be requested
    LaunchFailed,   // the review flow could not be launched
};

constexpr std::string_view ReviewErrorCodeName(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::None:
            return "None";
        case ReviewErrorCode::StoreNotFound:
            return "StoreNotFound";
        case ReviewErrorCode::RequestFailed:
            return "RequestFailed";
        case ReviewErrorCode::LaunchFailed:
            return "LaunchFailed";
    }
    return "Unknown";
}

}  // namespace companion
