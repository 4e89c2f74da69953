/*
 * Prepares the downloadable configuration once, then hands out copies of it, adjusted to the
 * caller's country. The constructor turns three constant sets of texts, one per language, into
 * chat and prompt settings and adds the model, speech and limit values from the options. Build
 * copies that prepared state, passes the country through UsableCountry and, when something usable
 * comes back, has Tailor rewrite the description in each language. Since Build writes only to its
 * own copy, the prepared state stays as the constructor left it and concurrent calls need no lock.
 */
#include "backend/ApplicationStateBuilder.h"

#include <array>

#include "platform/text/Utf8Decoder.h"

namespace companion {

namespace {

// The quotable characters, parallel across the languages: index 0 means no quoted character, in the
// words the app compares with ("No Custumization" in English, "None" in the other two).
const std::array<std::string_view, 8> Characters{
    "Albert Einstein", "William Shakespeare", "Marilyn Monroe", "Sherlock Holmes", "Cleopatra", "Yoda",
    "Frida Kahlo",     "Mark Twain",
};

// The word for no character goes in first, so the quotable names start at index 1 in each
// language: Albert Einstein is 1 and Mark Twain is 8. Reordering the names shifts what an index
// means in all three lists alike.
std::vector<std::string> CharacterList(std::string_view none) {
    std::vector<std::string> list{std::string(none)};
    for (const auto name : Characters) {
        list.emplace_back(name);
    }
    return list;
}

// One language's texts, filled by position in the constants below. Every member has the same type,
// so two swapped entries would still compile; keep the order when adding or moving a text.
struct LanguageTexts {
    const char* description;
    // Begins with a space, because it is appended straight after the description's closing full
    // stop.
    const char* countrySentence;  // followed by the country and a full stop
    // Replaces the quotes pattern at the end of the description, hence the leading space here as
    // well.
    const char* quotes;
    const char* suffix;
    const char* feelingSystem;
    const char* feelingQuestion;
    const char* warmUp;
    const char* summary;
    const char* none;
};

// No text may hold a brace other than the app's patterns and the feelings list's {0}: the app uses
// the description and the feelings question as composite format strings.
constexpr LanguageTexts English{
    "You are {BotName}, a warm, curious and caring companion who talks with {PlayerName} by voice. "
    "Speak as {BotName} in the first person, in one to three short sentences of natural spoken English, "
    "with no lists, emojis or stage directions, and never say that you are an AI or a language model.",
    " {PlayerName} lives in ",
    " Now and then, speak in the manner of {QuotedCharacter} and weave in a line {QuotedCharacter} is known for.",
    "Answer in the manner of {QuotedCharacter}.",
    "You name the feeling of a companion's reply. Answer with exactly one word from the list in the message, "
    "and nothing else.",
    "Which one of these feelings fits a reply to the message below best? {0} Message: ",
    "How was your day? What made you smile today? Is something on your mind?",
    "A warm, curious and caring voice companion.",
    "No Custumization",
};

// The brace patterns are spelled as in English, since they are names the app looks for and not
// words to translate.
constexpr LanguageTexts Romanian{
    "Ești {BotName}, un companion cald, curios și grijuliu care vorbește cu {PlayerName} prin voce. "
    "Vorbește ca {BotName}, la persoana întâi, în una până la trei propoziții scurte, într-o română vorbită "
    "firesc, fără liste, emoji sau indicații de scenă, și nu spune niciodată că ești o inteligență artificială "
    "sau un model de limbaj.",
    " {PlayerName} locuiește în ",
    " Din când în când, vorbește în stilul lui {QuotedCharacter} și strecoară o replică pentru care "
    "{QuotedCharacter} este cunoscut.",
    "Răspunde în stilul lui {QuotedCharacter}.",
    "Numești sentimentul răspunsului unui companion. Răspunde cu exact un cuvânt din lista din mesaj și nimic "
    "altceva.",
    "Care dintre aceste sentimente se potrivește cel mai bine unui răspuns la mesajul de mai jos? {0} Mesaj: ",
    "Cum a fost ziua ta? Ce te-a făcut să zâmbești azi? Te frământă ceva?",
    "Un companion vocal cald, curios și grijuliu.",
    "None",
};

constexpr LanguageTexts Spanish{
    "Eres {BotName}, un compañero cálido, curioso y atento que habla con {PlayerName} por voz. "
    "Habla como {BotName}, en primera persona, en una a tres frases cortas de español hablado natural, "
    "sin listas, emojis ni acotaciones, y nunca digas que eres una inteligencia artificial o un modelo de "
    "lenguaje.",
    " {PlayerName} vive en ",
    " De vez en cuando, habla al estilo de {QuotedCharacter} e incluye alguna frase por la que "
    "{QuotedCharacter} es conocido.",
    "Responde al estilo de {QuotedCharacter}.",
    "Nombras el sentimiento de la respuesta de un compañero. Responde con exactamente una palabra de la lista "
    "del mensaje y nada más.",
    "¿Cuál de estos sentimientos encaja mejor con una respuesta al mensaje siguiente? {0} Mensaje: ",
    "¿Qué tal tu día? ¿Qué te ha hecho sonreír hoy? ¿Te preocupa algo?",
    "Un compañero de voz cálido, curioso y atento.",
    "None",
};

// Builds the chat settings of one language without a country. The description ends in a pattern,
// while the text meant for it travels separately in the QuotesDescriotion member.
ChatConfiguration MakeChat(const LanguageTexts& texts) {
    ChatConfiguration chat;
    // The country sentence, when there is one, is inserted by Build before the quotes pattern.
    chat.BotDescription = std::string(texts.description) + "{QuotesDescriotion}";
    chat.BotDescryptionMessageRole = "system";
    chat.UserQuestionSufix = texts.suffix;
    chat.QuotesDescriotion = texts.quotes;
    chat.FeelingSystem = texts.feelingSystem;
    chat.FeelingQuestion = texts.feelingQuestion;
    chat.AvailableCharacters = CharacterList(texts.none);
    return chat;
}

PromptConfiguration MakePrompts(const LanguageTexts& texts) { return PromptConfiguration{texts.warmUp, texts.summary}; }

// Composes the description again from the constant texts instead of editing the one in chat, so
// the outcome does not depend on what chat held before. With Romania in English the end reads "
// {PlayerName} lives in Romania.{QuotesDescriotion}". The country must already have passed
// UsableCountry, because nothing is checked or escaped here.
void Tailor(ChatConfiguration& chat, const LanguageTexts& texts, const std::string& country) {
    chat.BotDescription =
        std::string(texts.description) + texts.countrySentence + country + "." + "{QuotesDescriotion}";
}

}  // namespace

ApplicationStateBuilder::ApplicationStateBuilder(const BackendOptions& options) {
    // The options carry a default model name even when no model is used, so the builtin responder
    // reports its own name instead of that default.
    if (options.responder == BackendOptions::Responder::Builtin) {
        base_.OpenAiConfiguration.OpenAiModel = "builtin";
    } else {
        base_.OpenAiConfiguration.OpenAiModel = options.openAi.model;
    }
    base_.OpenAiConfiguration.OpenAiMaxTokens = options.openAi.maxTokens;
    base_.OpenAiConfiguration.OpenAiTemperature = options.openAi.temperature;
    // The model's key stays on the server: the app never talks to the model.
    base_.OpenAiConfiguration.OpenAiKey.clear();

    // A key that was given is passed on unchanged, even with the local region. A cloud region
    // without a key keeps the empty one, because the replacement below applies to "local" alone.
    base_.CognitiveConfiguration.CognitiveRegion = options.speech.region;
    base_.CognitiveConfiguration.CognitiveApiKey = options.speech.apiKey;
    if (options.speech.region == "local" && options.speech.apiKey.empty()) {
        // The local engines need no key, but the app refuses an empty or placeholder key before it
        // even looks at the region.
        base_.CognitiveConfiguration.CognitiveApiKey = "local";
    }

    base_.PromptConfiguration = MakePrompts(English);
    base_.PromptConfiguration_Ro = MakePrompts(Romanian);
    base_.PromptConfiguration_Sp = MakePrompts(Spanish);
    base_.ChatConfigurations.ChatConfiguration = MakeChat(English);
    base_.ChatConfigurations.ChatConfiguration_Ro = MakeChat(Romanian);
    base_.ChatConfigurations.ChatConfiguration_Sp = MakeChat(Spanish);

    base_.AplicationSettings.MaximumRecordedQuestionInSeconds = MaximumRecordedQuestionInSeconds;
    base_.AplicationSettings.NumberOfSavedQuestions = NumberOfSavedQuestions;
}

// Returns the country whole or not at all; it is never shortened or cleaned up. The limit counts
// bytes and not letters: 64 bytes pass and 65 do not, so a name in a script with two-byte letters
// may have 32 of them.
std::string ApplicationStateBuilder::UsableCountry(std::string_view country) {
    if (country.empty() || country == "Unkown" || country.size() > MaxCountryBytes) {
        return {};
    }
    // The offset moves by the length of each decoded character, so a continuation byte is never
    // taken for the start of one. An invalid sequence returns before its length is used.
    for (std::size_t offset = 0; offset < country.size();) {
        const auto step = Utf8Decoder::Next(country, offset);
        // Refuses the control ranges 0x00 to 0x1F and 0x7F to 0x9F as well as both braces. The
        // test works on code points, not bytes: 0x85 as a code point is refused, while a letter
        // whose encoding contains that byte passes.
        if (step.codePoint == Utf8Decoder::Invalid || step.codePoint < 0x20 ||
            (step.codePoint >= 0x7F && step.codePoint < 0xA0) || step.codePoint == '{' || step.codePoint == '}') {
            return {};
        }
        offset += step.length;
    }
    return std::string(country);
}

ResponseApplicationState ApplicationStateBuilder::Build(std::string_view country, std::string_view) const {
    ResponseApplicationState state = base_;
    const std::string usable = UsableCountry(country);
    if (!usable.empty()) {
        // The name is inserted as received in all three languages; it is not translated.
        Tailor(state.ChatConfigurations.ChatConfiguration, English, usable);
        Tailor(state.ChatConfigurations.ChatConfiguration_Ro, Romanian, usable);
        Tailor(state.ChatConfigurations.ChatConfiguration_Sp, Spanish, usable);
    }
    return state;
}

}  // namespace companion
