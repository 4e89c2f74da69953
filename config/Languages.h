#pragma once
// The app language. The profile stores a language as the value's name ("English", "Română",
// "Español"), and every language decision goes through LanguageFromName, which compares that
// text with "Română", then "Español", exactly and case-sensitively; anything else, an absent or
// empty text included, is English. Deciding it in one place keeps prompts, speech and screens from
// ever disagreeing about the language of one profile.
// Plain values and constant tables; safe from any thread.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace companion {

enum class Languages : int {
    English = 0,
    Română = 1,
    Español = 2,
};

// The names in ascending number order.
inline constexpr std::array<std::string_view, 3> LanguagesNames{"English", "Română", "Español"};

constexpr Languages LanguageFromName(std::string_view name) noexcept {
    if (name == LanguagesNames[static_cast<std::size_t>(Languages::Română)]) {
        return Languages::Română;
    }
    if (name == LanguagesNames[static_cast<std::size_t>(Languages::Español)]) {
        return Languages::Español;
    }
    return Languages::English;
}

// The overloads below spare callers a cast: a std::string or a literal would otherwise convert to
// both std::string_view and std::optional<std::string>.
inline Languages LanguageFromName(const std::string& name) noexcept { return LanguageFromName(std::string_view(name)); }

constexpr Languages LanguageFromName(const char* name) noexcept {
    return name ? LanguageFromName(std::string_view(name)) : Languages::English;
}

// For a profile field that may be absent.
inline Languages LanguageFromName(const std::optional<std::string>& name) noexcept {
    return name ? LanguageFromName(std::string_view(*name)) : Languages::English;
}

// The name a profile stores; empty for a number that names no language.
constexpr std::string_view LanguageName(Languages language) noexcept {
    const auto index = static_cast<std::size_t>(language);
    return index < LanguagesNames.size() ? LanguagesNames[index] : std::string_view();
}

}  // namespace companion
