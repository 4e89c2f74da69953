#pragma once
// `co_await NextFrame{}` in a Routine: resume in the routine step of the next frame.

namespace companion {

struct NextFrame {};

}  // namespace companion
