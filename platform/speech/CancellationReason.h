#pragma once
// Why a speech service operation ended without its result: an error (see CancellationErrorCode),
// the end of the input, or a stop the client asked for. A plain value.

#include <string_view>

namespace companion {

enum class CancellationReason { Error = 1, EndOfStream = 2, CancelledByUser = 3 };

// The reason's name, as cancellation lines log it.
constexpr std::string_view CancellationReasonName(CancellationReason reason) noexcept {
    switch (reason) {
        case CancellationReason::Error:
            return "Error";
        case CancellationReason::EndOfStream:
            return "EndOfStream";
        case CancellationReason::CancelledByUser:
            return "CancelledByUser";
    }
    return "Unknown";
}

}  // namespace companion
