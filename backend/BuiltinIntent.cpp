/*
 * Reduces a question to plain lower-case words and looks for known phrases among them to name its
 * intent. Classify normalizes the text once, then walks the phrase rules from top to bottom, and
 * the first phrase found decides. Only when no phrase fits does it work out whether the text is a
 * question, from its question mark or its first word; a question is then split into weather and
 * open, and the rest is a statement. The tables are constant and the working text is local to the
 * call, so concurrent calls share nothing that changes.
 */
#include "backend/BuiltinIntent.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace companion {

namespace {

// Accented letters of the three languages and their base letters, lower and upper case.
constexpr std::array<std::pair<std::string_view, char>, 30> Folds{{
    {"ă", 'a'}, {"â", 'a'}, {"î", 'i'}, {"ș", 's'}, {"ş", 's'}, {"ț", 't'}, {"ţ", 't'}, {"á", 'a'},
    {"é", 'e'}, {"í", 'i'}, {"ó", 'o'}, {"ú", 'u'}, {"ñ", 'n'}, {"ü", 'u'}, {"Ă", 'a'}, {"Â", 'a'},
    {"Î", 'i'}, {"Ș", 's'}, {"Ş", 's'}, {"Ț", 't'}, {"Ţ", 't'}, {"Á", 'a'}, {"É", 'e'}, {"Í", 'i'},
    {"Ó", 'o'}, {"Ú", 'u'}, {"Ñ", 'n'}, {"Ü", 'u'}, {"è", 'e'}, {"à", 'a'},
}};

// Phrases have to be spelled as Normalize writes text: one with a capital, an accent or a hyphen
// would never match, which is why "descrie-te" is listed as "descrie te". The order of phrases
// within a rule is free, as they share one intent.
struct Rule {
    BuiltinIntent intent;
    std::initializer_list<std::string_view> phrases;  // normalized, without the framing spaces
};

// Checked in order: the more specific asks come first ("what is my name" before "your name",
// "good night" before "good", "how are you" before a bare question).
const std::initializer_list<Rule> Rules{
    {BuiltinIntent::AskPlayerName,
     {"my name", "who am i", "what am i called", "cum ma cheama", "numele meu", "cine sunt eu", "como me llamo",
      "mi nombre", "quien soy"}},
    {BuiltinIntent::Relationship,
     {"what are we", "what am i to you", "what am i for you", "are we friends", "our relationship", "ce suntem",
      "ce sunt eu pentru tine", "suntem prieteni", "relatia noastra", "que somos", "que soy para ti", "somos amigos",
      "nuestra relacion"}},
    {BuiltinIntent::AskBotName,
     {"your name", "what are you called", "what should i call you", "cum te cheama", "numele tau", "cum te numesti",
      "como te llamas", "tu nombre", "como te llamo"}},
    {BuiltinIntent::AboutSelf,
     {"who are you", "about yourself", "describe yourself", "what are you like", "cine esti", "despre tine",
      "descrie te", "cum esti tu", "quien eres", "hablame de ti", "como eres", "describete"}},
    {BuiltinIntent::HowAreYou,
     {"how are you", "how do you feel", "how is it going", "how are things", "how have you been", "ce faci", "cum esti",
      "cum te simti", "ce mai faci", "cum o duci", "que tal", "como estas", "como te sientes", "como te va"}},
    {BuiltinIntent::WhereDoYouLive,
     {"where do you live", "where are you from", "where are you", "where is your home", "unde locuiesti", "unde stai",
      "de unde esti", "unde esti", "donde vives", "de donde eres", "donde estas"}},
    {BuiltinIntent::WhatDoYouLike,
     {"what do you like", "do you like", "what are your hobbies", "your favorite", "your favourite",
      "what do you enjoy", "ce iti place", "iti place", "ce iti plac", "preferata ta", "preferatul tau", "que te gusta",
      "te gusta", "tu favorito", "tu favorita", "tus aficiones"}},
    {BuiltinIntent::Joke,
     {"joke", "make me laugh", "something funny", "gluma", "banc", "ceva amuzant", "fa ma sa rad", "chiste",
      "algo gracioso", "hazme reir"}},
    {BuiltinIntent::Thanks, {"thank you", "thanks", "thank", "multumesc", "mersi", "gracias", "muchas gracias"}},
    {BuiltinIntent::Goodbye,
     {"goodbye", "bye", "good night", "see you", "la revedere", "pa", "noapte buna", "pe curand", "adios",
      "hasta luego", "buenas noches", "nos vemos", "chao"}},
    {BuiltinIntent::Laugh, {"haha", "hahaha", "lol", "funny", "amuzant", "jaja", "jajaja", "gracioso"}},
    {BuiltinIntent::Dance,
     {"dance", "dancing", "dans", "dansa", "dansam", "danseaza", "baila", "bailar", "bailamos", "bailas"}},
    {BuiltinIntent::Love, {"love you", "i like you", "te iubesc", "imi placi", "te quiero", "te amo", "me gustas"}},
    {BuiltinIntent::Upset,
     {"sad", "tired", "lonely", "upset", "depressed", "trist", "trista", "obosit", "obosita", "singur", "singura",
      "suparat", "suparata", "triste", "cansado", "cansada", "deprimido", "deprimida"}},
    {BuiltinIntent::Greeting,
     {"hello", "hi", "hey", "good morning", "good evening", "good afternoon", "salut", "buna", "buna ziua",
      "buna dimineata", "neata", "servus", "hola", "buenos dias", "buenas tardes", "buenas"}},
};

// Words of a question about the weather (a statement about it is reflected like any other).
constexpr std::array<std::string_view, 16> WeatherWords{"weather", "rain",   "raining", "sunny", "forecast", "snow",
                                                        "vremea",  "vreme",  "ploua",   "ninge", "soare",    "tiempo",
                                                        "clima",   "llueve", "lluvia",  "nieva"};

// Words that open a question when the recogniser wrote no question mark.
constexpr std::array<std::string_view, 30> QuestionOpeners{
    "what",  "why",   "how", "when", "where", "who",    "which", "do",    "does", "can",
    "could", "would", "is",  "are",  "ce",    "de",     "cum",   "cand",  "unde", "cine",
    "care",  "poti",  "que", "por",  "como",  "cuando", "donde", "quien", "cual", "puedes"};

// Whether the words hold the phrase as whole words. The words open and close with a space, so a
// whole-word match is the phrase with a space on each side; no framed copy is made.
bool HoldsPhrase(std::string_view words, std::string_view phrase) {
    // Starting at 1 keeps words[at - 1] in range, and the first word sits there anyway, after the
    // opening space. A rejected hit moves on by one character: in " this hi " the "hi" at 2 fails
    // because a 't' precedes it, and the one at 6 matches.
    for (std::size_t at = words.find(phrase, 1); at != std::string_view::npos; at = words.find(phrase, at + 1)) {
        if (words[at - 1] == ' ' && at + phrase.size() < words.size() && words[at + phrase.size()] == ' ') {
            return true;
        }
    }
    return false;
}

}  // namespace

// Builds the framed text in one pass over the bytes, where each branch consumes at least one byte.
// "¿Qué tal?" becomes " que tal ", and an empty or punctuation-only text becomes a single space.
std::string BuiltinIntentClassifier::Normalize(std::string_view text) {
    std::string out = " ";
    // Adds a space only after a non-space, so a run such as ", - " leaves one gap and multi-word
    // phrases still match. Calling back() is valid because out starts with a space and never
    // shrinks.
    const auto space = [&out] {
        if (out.back() != ' ') {
            out += ' ';
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        // Unsigned, because plain char may be signed, and then the bytes of accented letters would
        // be negative and miss the 0x80 test below.
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
            ++i;
            continue;
        }
        if (c >= 0x80) {
            bool folded = false;
            // Compares whole encoded letters and skips all their bytes. Capitals map straight to a
            // lower-case base, so "Ță" gives "ta" with no second pass.
            for (const auto& [accented, base] : Folds) {
                if (text.substr(i).starts_with(accented)) {
                    out += base;
                    i += accented.size();
                    folded = true;
                    break;
                }
            }
            if (folded) {
                continue;
            }
            // Other letters of other scripts stay as written; marks such as ¿ and ¡ separate words.
            std::size_t length = 1;
            // Gathers the continuation bytes (10xxxxxx) so that a character is compared and copied
            // whole. The length starts at 1, so a stray or cut-off byte still moves the loop
            // forward.
            while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
                ++length;
            }
            const std::string_view sequence = text.substr(i, length);
            if (sequence == "\u00bf" || sequence == "\u00a1" || sequence == "\u201e" || sequence == "\u201d" ||
                sequence == "\u00ab" || sequence == "\u00bb" || sequence == "\u00a0") {
                space();
            } else {
                out += sequence;
            }
            i += length;
            continue;
        }
        space();
        ++i;
    }
    space();
    return out;
}

BuiltinIntent BuiltinIntentClassifier::Classify(std::string_view question) {
    const std::string words = Normalize(question);
    // The first hit wins, so a rule whose phrase contains another rule's phrase must stand above
    // it. "Cum ești tu?" gives " cum esti tu " and stops at AboutSelf; with HowAreYou first, its
    // "cum esti" would take it.
    for (const Rule& rule : Rules) {
        for (const auto phrase : rule.phrases) {
            if (HoldsPhrase(words, phrase)) {
                return rule.intent;
            }
        }
    }
    // Looks in the raw question, since Normalize has turned the '?' into a space.
    bool asks = question.find('?') != std::string_view::npos;
    const auto first = words.find_first_not_of(' ');
    if (!asks && first != std::string::npos) {
        // The closing space guarantees an end for the first word: in " what now " first is 1, the
        // next space is at 5, and the opener is the 4 characters "what". The view points into
        // words, which outlives it.
        const std::string_view opener = std::string_view(words).substr(first, words.find(' ', first) - first);
        for (const auto word : QuestionOpeners) {
            if (opener == word) {
                asks = true;
            }
        }
    }
    if (!asks) {
        return BuiltinIntent::Statement;
    }
    // Reached by questions only: "is it raining" gives Weather, while "it is raining" has already
    // returned as a Statement.
    for (const auto word : WeatherWords) {
        if (HoldsPhrase(words, word)) {
            return BuiltinIntent::Weather;
        }
    }
    return BuiltinIntent::OpenQuestion;
}

}  // namespace companion
