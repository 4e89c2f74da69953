#pragma once
// How a speech service treats profanity in what it recognises or speaks: masked with asterisks,
// removed, or passed through unchanged (Raw). A plain value.

namespace companion {

enum class ProfanityOption { Masked, Removed, Raw };

}  // namespace companion
