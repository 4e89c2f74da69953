#pragma once
// Token accounting of one chat model call, as the backend reports it. Missing counts read as 0.
// A plain record: no behaviour, no thread rules beyond those of a value.

#include <cstdint>

#include "platform/json/Json.h"

namespace companion {

struct Usage {
    std::int32_t prompt_tokens = 0;
    std::int32_t completion_tokens = 0;
    std::int32_t total_tokens = 0;
};

COMPANION_JSON_RECORD(Usage, prompt_tokens, completion_tokens, total_tokens)

}  // namespace companion
