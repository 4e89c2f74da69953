#pragma once
// The thirteen feelings of an answer, in English, Spanish and Romanian. ResponseFeeling is the type
// the app uses everywhere; the Spanish and Romanian enumerations exist so that their names can be
// listed in prompts and found in answers, and convert to the English value of the same number.
// Names are case-sensitive and keep their accents; every list of names is in ascending number
// order, because the feelings list of a prompt and the search of an answer both depend on it.
// Plain values and constant tables; safe from any thread.

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace companion {

enum class ResponseFeeling : int {
    Happy = 0,
    Upset = 1,
    Greetings = 2,
    Excited = 3,
    Surprised = 4,
    Bored = 5,
    LOL = 6,
    Shy = 7,
    Flirty = 8,
    Confident = 9,
    Explaining = 10,
    Neutral = 11,
    Dance = 12,
};

enum class ResponseFeeling_Sp : int {
    Feliz = 0,
    Decepcionado = 1,
    Saludos = 2,
    Entusiasmado = 3,
    Sorprendido = 4,
    Aburrido = 5,
    JAJAJA = 6,
    Tímido = 7,
    coqueta = 8,
    Seguro = 9,
    explicando = 10,
    Neutral = 11,
    Bailar = 12,
};

enum class ResponseFeeling_Ro : int {
    Fericit = 0,
    Supărat = 1,
    Salutari = 2,
    Excitat = 3,
    Uimit = 4,
    Plictisit = 5,
    LOL = 6,
    Timid = 7,
    Flirt = 8,
    Încrezător = 9,
    explicând = 10,
    Neutru = 11,
    Dans = 12,
};

inline constexpr std::size_t ResponseFeelingCount = 13;

inline constexpr std::array<std::string_view, ResponseFeelingCount> ResponseFeelingNames{
    "Happy", "Upset",  "Greetings", "Excited",    "Surprised", "Bored", "LOL",
    "Shy",   "Flirty", "Confident", "Explaining", "Neutral",   "Dance",
};

inline constexpr std::array<std::string_view, ResponseFeelingCount> ResponseFeeling_SpNames{
    "Feliz",  "Decepcionado", "Saludos", "Entusiasmado", "Sorprendido", "Aburrido", "JAJAJA",
    "Tímido", "coqueta",      "Seguro",  "explicando",   "Neutral",     "Bailar",
};

inline constexpr std::array<std::string_view, ResponseFeelingCount> ResponseFeeling_RoNames{
    "Fericit", "Supărat", "Salutari",   "Excitat",   "Uimit",  "Plictisit", "LOL",
    "Timid",   "Flirt",   "Încrezător", "explicând", "Neutru", "Dans",
};

// The name list of an enumeration, for code that is generic over the three (the feelings list of
// a prompt, the search of an answer's feeling text).
template <class Feeling>
constexpr const std::array<std::string_view, ResponseFeelingCount>& FeelingNames() noexcept {
    if constexpr (std::is_same_v<Feeling, ResponseFeeling_Sp>) {
        return ResponseFeeling_SpNames;
    } else if constexpr (std::is_same_v<Feeling, ResponseFeeling_Ro>) {
        return ResponseFeeling_RoNames;
    } else {
        static_assert(std::is_same_v<Feeling, ResponseFeeling>, "not a feelings enumeration");
        return ResponseFeelingNames;
    }
}

// A value's name; empty for a number outside 0..12.
template <class Feeling>
constexpr std::string_view FeelingName(Feeling feeling) noexcept {
    const auto index = static_cast<std::size_t>(feeling);
    return index < ResponseFeelingCount ? FeelingNames<Feeling>()[index] : std::string_view();
}

// The English feeling of the same number.
constexpr ResponseFeeling ToResponseFeeling(ResponseFeeling_Sp feeling) noexcept {
    return static_cast<ResponseFeeling>(static_cast<int>(feeling));
}

constexpr ResponseFeeling ToResponseFeeling(ResponseFeeling_Ro feeling) noexcept {
    return static_cast<ResponseFeeling>(static_cast<int>(feeling));
}

}  // namespace companion
