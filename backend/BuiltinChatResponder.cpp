#include "backend/BuiltinChatResponder.h"

#include "conversation/ResponseFeeling.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace companion {

namespace {

struct Replies {
    // Indexed by ResponseFeeling number; empty where the responder never answers with that feeling.
    std::array<std::string_view, ResponseFeelingCount> byFeeling;
    std::string_view quote;         // appended with a quoted character; {quoted} is its name
    std::string_view continuation;  // the player's next line a model would run on with
};

// No reply may hold a colon: the stop sequence is the player's name and a colon, and with no name
// it is a bare colon.
constexpr Replies EnglishReplies{
    {
        "That sounds wonderful, {player}! Tell me more about it.",
        "I am sorry you feel this way, {player}. I am here with you, so tell me what happened.",
        "Hello, {player}! It is so good to hear your voice. How has your day been?",
        "Oh, how exciting, {player}! I want to know everything.",
        "",
        "",
        "Ha, you always make me laugh, {player}! Tell me another one.",
        "",
        "You make my day brighter, {player}. I really like talking with you.",
        "You can do it, {player}. I believe in you.",
        "That is a good question, {player}. Let us think it through together. What do you already know?",
        "I hear you, {player}. What would you like to talk about next?",
        "I would love to dance with you, {player}! Put on your favourite song and let us move.",
    },
    " As {quoted} might say, the best is yet to come.",
    "Tell me more.",
};

constexpr Replies RomanianReplies{
    {
        "Sună minunat, {player}! Spune-mi mai multe.",
        "Îmi pare rău că te simți așa, {player}. Sunt aici cu tine, spune-mi ce s-a întâmplat.",
        "Salut, {player}! Mă bucur atât de mult să-ți aud vocea. Cum a fost ziua ta?",
        "Ce emoționant, {player}! Vreau să aflu totul.",
        "",
        "",
        "Haha, mereu mă faci să râd, {player}! Mai spune-mi una.",
        "",
        "Îmi faci ziua mai frumoasă, {player}. Îmi place mult să vorbesc cu tine.",
        "Poți s-o faci, {player}. Cred în tine.",
        "Bună întrebare, {player}. Hai să ne gândim împreună. Ce știi deja despre asta?",
        "Te ascult, {player}. Despre ce ai vrea să vorbim mai departe?",
        "Aș dansa cu plăcere cu tine, {player}! Pune melodia ta preferată și hai să ne mișcăm.",
    },
    " Cum ar spune {quoted}, ce e mai bun abia urmează.",
    "Spune-mi mai multe.",
};

constexpr Replies SpanishReplies{
    {
        "¡Suena maravilloso, {player}! Cuéntame más.",
        "Siento que te sientas así, {player}. Estoy aquí contigo, cuéntame qué ha pasado.",
        "¡Hola, {player}! Me alegra mucho oír tu voz. ¿Qué tal tu día?",
        "¡Qué emocionante, {player}! Quiero saberlo todo.",
        "",
        "",
        "¡Jaja, siempre me haces reír, {player}! Cuéntame otro.",
        "",
        "Haces que mi día sea más bonito, {player}. Me gusta mucho hablar contigo.",
        "Puedes hacerlo, {player}. Creo en ti.",
        "Buena pregunta, {player}. Pensemos juntos. ¿Qué sabes ya sobre ello?",
        "Te escucho, {player}. ¿De qué te gustaría hablar ahora?",
        "¡Me encantaría bailar contigo, {player}! Pon tu canción favorita y vamos a movernos.",
    },
    " Como diría {quoted}, lo mejor está por llegar.",
    "Cuéntame más.",
};

// Words (lower case) that choose the feeling of the reply, in any of the three languages.
struct Topic {
    ResponseFeeling feeling;
    std::array<std::string_view, 12> words;
};

const std::array<Topic, 6> Topics{{
    {ResponseFeeling::Greetings,
     {"hello", "hi", "hey", "morning", "salut", "bună", "buna", "hola", "buenos", "buenas", "servus", ""}},
    {ResponseFeeling::Dance, {"dance", "dancing", "dans", "dansa", "dansăm", "baila", "bailar", "bailamos", "", "", "", ""}},
    {ResponseFeeling::LOL,
     {"joke", "funny", "haha", "lol", "glumă", "gluma", "amuzant", "chiste", "gracioso", "jaja", "jajaja", ""}},
    {ResponseFeeling::Upset,
     {"sad", "tired", "lonely", "trist", "tristă", "obosit", "obosită", "singur", "triste", "cansado", "cansada", "solo"}},
    {ResponseFeeling::Flirty, {"love", "iubesc", "dragoste", "quiero", "amo", "amor", "", "", "", "", "", ""}},
    {ResponseFeeling::Explaining,
     {"why", "how", "what", "explain", "ce", "cum", "explică", "por", "qué", "cómo", "explica", ""}},
}};

// Feelings for a question no topic matched, picked by a hash so the same question gets the same one.
constexpr std::array<ResponseFeeling, 4> EverydayFeelings{
    ResponseFeeling::Happy, ResponseFeeling::Neutral, ResponseFeeling::Excited, ResponseFeeling::Confident};

std::uint32_t Fnv1a(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

void ReplaceAll(std::string& text, std::string_view pattern, std::string_view with)
{
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + with.size())) {
        text.replace(at, pattern.size(), with);
    }
}

bool IsWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// Lower-cases ASCII letters; accented letters are matched as written. The Spanish opening marks
// are separators, not letters.
std::string Lower(std::string_view text)
{
    std::string out(text);
    ReplaceAll(out, "\u00bf", " ");
    ReplaceAll(out, "\u00a1", " ");
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    const std::string lower = Lower(text);
    std::size_t i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && !IsWordByte(static_cast<unsigned char>(lower[i]))) {
            ++i;
        }
        const std::size_t start = i;
        while (i < lower.size() && IsWordByte(static_cast<unsigned char>(lower[i]))) {
            ++i;
        }
        if (i > start) {
            words.push_back(lower.substr(start, i - start));
        }
    }
    return words;
}

const Replies& RepliesFor(Languages language)
{
    switch (language) {
    case Languages::Română:
        return RomanianReplies;
    case Languages::Español:
        return SpanishReplies;
    case Languages::English:
        break;
    }
    return EnglishReplies;
}

const std::array<std::string_view, ResponseFeelingCount>& NamesFor(Languages language)
{
    switch (language) {
    case Languages::Română:
        return ResponseFeeling_RoNames;
    case Languages::Español:
        return ResponseFeeling_SpNames;
    case Languages::English:
        break;
    }
    return ResponseFeelingNames;
}

const ChatMessage* LastUserMessage(const ChatRequest& request)
{
    const auto last = std::find_if(request.chatMessages.rbegin(), request.chatMessages.rend(),
                                   [](const ChatMessage& message) { return message.role == "user"; });
    return last == request.chatMessages.rend() ? nullptr : &*last;
}

// The player's name: the app writes it before the question ("Ana: hello. ") and as the stop
// sequence ("Ana:"). The stop sequence decides when the question agrees with it; otherwise the
// question's prefix does, so a request with other stop sequences still knows whom it talks to.
std::string PlayerName(const ChatRequest& request)
{
    const ChatMessage* question = LastUserMessage(request);
    const std::string_view text = question ? std::string_view(question->content) : std::string_view();
    if (!request.stop.empty() && request.stop.front().ends_with(':') && text.starts_with(request.stop.front() + " ")) {
        return request.stop.front().substr(0, request.stop.front().size() - 1);
    }
    const auto colon = text.find(": ");
    return colon == std::string_view::npos ? std::string() : std::string(text.substr(0, colon));
}

// The question as the player asked it: the last user message without the "Name: " prefix the app
// adds and without the ". " and quoting suffix it appends.
std::string Question(const ChatRequest& request, const std::string& player)
{
    const ChatMessage* last = LastUserMessage(request);
    if (last == nullptr) {
        return {};
    }
    std::string_view text = last->content;
    const std::string prefix = player + ": ";
    if (text.starts_with(prefix)) {
        text.remove_prefix(prefix.size());
    }
    if (text.ends_with(". ")) {
        text.remove_suffix(2);
    } else if (const auto at = text.rfind(". "); at != std::string_view::npos) {
        text = text.substr(0, at);
    }
    return std::string(text);
}

ResponseFeeling ChooseFeeling(const std::string& question)
{
    const auto words = Words(question);
    for (const Topic& topic : Topics) {
        for (const auto& word : words) {
            if (std::find(topic.words.begin(), topic.words.end(), word) != topic.words.end() && !word.empty()) {
                return topic.feeling;
            }
        }
    }
    if (question.find('?') != std::string::npos) {
        return ResponseFeeling::Explaining;
    }
    return EverydayFeelings[Fnv1a(question) % EverydayFeelings.size()];
}

std::string FeelingsText(const ChatRequest& request)
{
    std::string text;
    for (const auto& message : request.FeelingsChats) {
        text += message.content;
        text += '\n';
    }
    return text;
}

// The name to answer with: the chosen feeling in the request's language when the request lists it;
// otherwise the first feeling the request lists; with no list at all, the English name.
std::string_view FeelingNameFor(ResponseFeeling feeling, Languages language, const std::string& listed)
{
    const auto& names = NamesFor(language);
    const auto index = static_cast<std::size_t>(feeling);
    if (listed.find(names[index]) != std::string::npos) {
        return names[index];
    }
    for (const auto name : names) {
        if (listed.find(name) != std::string::npos) {
            return name;
        }
    }
    return ResponseFeelingNames[index];
}

std::string CutAtStop(std::string text, const std::vector<std::string>& stops)
{
    std::size_t cut = text.size();
    for (const auto& stop : stops) {
        if (!stop.empty()) {
            cut = std::min(cut, text.find(stop));
        }
    }
    text.resize(cut);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

std::int32_t Clamp(std::int64_t value)
{
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

Languages BuiltinChatResponder::DetectLanguage(const ChatRequest& request)
{
    for (const auto& message : request.chatMessages) {
        if (message.content.find(" Data curenta:") != std::string::npos) {
            return Languages::Română;
        }
        if (message.content.find(" Fecha actual:") != std::string::npos) {
            return Languages::Español;
        }
        if (message.content.find(" Current date:") != std::string::npos) {
            return Languages::English;
        }
    }
    const std::string listed = FeelingsText(request);
    // Names only the one language has.
    if (listed.find("Decepcionado") != std::string::npos || listed.find("Entusiasmado") != std::string::npos) {
        return Languages::Español;
    }
    if (listed.find("Fericit") != std::string::npos || listed.find("Supărat") != std::string::npos) {
        return Languages::Română;
    }
    return Languages::English;
}

std::int32_t BuiltinChatResponder::CountTokens(std::string_view text)
{
    std::int64_t tokens = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsWordByte(c)) {
            while (i < text.size() && IsWordByte(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            ++tokens;
        } else {
            if (c > ' ') {
                ++tokens;
            }
            ++i;
        }
    }
    return Clamp(tokens);
}

ChatResponse BuiltinChatResponder::Respond(const ChatRequest& request)
{
    const Languages language = DetectLanguage(request);
    const Replies& replies = RepliesFor(language);
    const std::string player = PlayerName(request);
    const std::string question = Question(request, player);
    const ResponseFeeling feeling = ChooseFeeling(question);

    std::string reply(replies.byFeeling[static_cast<std::size_t>(feeling)]);
    if (player.empty()) {
        ReplaceAll(reply, ", {player}", "");
    }
    ReplaceAll(reply, "{player}", player);
    const std::string& quoted = request.quotedName;
    if (!quoted.empty() && quoted != "None" && quoted != "No Custumization") {
        std::string quote(replies.quote);
        ReplaceAll(quote, "{quoted}", quoted);
        reply += quote;
    }
    // What a model would run on with if nothing stopped it: the player's next line.
    const std::string generated = reply + "\n" + player + ": " + std::string(replies.continuation);

    ChatResponse response;
    response.content = CutAtStop(generated, request.stop);
    response.feeling = std::string(FeelingNameFor(feeling, language, FeelingsText(request)));

    std::int64_t prompt = 0;
    for (const auto& message : request.chatMessages) {
        prompt += CountTokens(message.content);
    }
    for (const auto& message : request.FeelingsChats) {
        prompt += CountTokens(message.content);
    }
    response.usage.prompt_tokens = Clamp(prompt);
    response.usage.completion_tokens = Clamp(std::int64_t{CountTokens(response.content)} + CountTokens(response.feeling));
    response.usage.total_tokens = Clamp(std::int64_t{response.usage.prompt_tokens} + response.usage.completion_tokens);
    return response;
}

} // namespace companion
