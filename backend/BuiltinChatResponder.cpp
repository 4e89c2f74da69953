#include "backend/BuiltinChatResponder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "backend/BuiltinIntent.h"
#include "backend/BuiltinReplies.h"
#include "conversation/ResponseFeeling.h"

namespace companion {

namespace {

void ReplaceAll(std::string& text, std::string_view pattern, std::string_view with) {
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + with.size())) {
        text.replace(at, pattern.size(), with);
    }
}

bool IsWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

const std::array<std::string_view, ResponseFeelingCount>& NamesFor(Languages language) {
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

const ChatMessage* LastUserMessage(const ChatRequest& request) {
    const auto last = std::find_if(request.chatMessages.rbegin(), request.chatMessages.rend(),
                                   [](const ChatMessage& message) { return message.role == "user"; });
    return last == request.chatMessages.rend() ? nullptr : &*last;
}

// The player's name: the app writes it before the question ("Ana: hello. ") and as the stop
// sequence ("Ana:"). The stop sequence decides when the question agrees with it; otherwise the
// question's prefix does, so a request with other stop sequences still knows whom it talks to.
std::string PlayerName(const ChatRequest& request) {
    const ChatMessage* question = LastUserMessage(request);
    const std::string_view text = question ? std::string_view(question->content) : std::string_view();
    if (!request.stop.empty() && request.stop.front().ends_with(':') && text.starts_with(request.stop.front() + " ")) {
        return request.stop.front().substr(0, request.stop.front().size() - 1);
    }
    const auto colon = text.find(": ");
    return colon == std::string_view::npos ? std::string() : std::string(text.substr(0, colon));
}

// A question as the player asked it: a user message without the "Name: " prefix the app adds and
// without the ". " and quoting suffix it appends.
std::string AsAsked(std::string_view text, const std::string& player) {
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

std::string Question(const ChatRequest& request, const std::string& player) {
    const ChatMessage* last = LastUserMessage(request);
    return last == nullptr ? std::string() : AsAsked(last->content, player);
}

std::string FeelingsText(const ChatRequest& request) {
    std::string text;
    for (const auto& message : request.FeelingsChats) {
        text += message.content;
        text += '\n';
    }
    return text;
}

// The name to answer with: the chosen feeling in the request's language when the request lists it;
// otherwise the first feeling the request lists; with no list at all, the English name.
std::string_view FeelingNameFor(ResponseFeeling feeling, Languages language, const std::string& listed) {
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

std::string CutAtStop(std::string text, const std::vector<std::string>& stops) {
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

std::int32_t Clamp(std::int64_t value) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

// What the responder knows of this conversation, from the request and the player's stored profile.
struct Facts {
    Languages language = Languages::English;
    std::string player;
    std::string bot;
    std::string country;
    std::string traits;  // a spoken list, lower case
    std::string relation;
    std::vector<std::string> said;  // the companion's earlier answers, normalized
    std::size_t statements = 0;     // earlier questions that were statements
};

// The text between `opening` at the start of a system message and the first `closing` after it.
std::string Between(const ChatRequest& request, std::string_view opening, std::string_view closing, bool atStart) {
    for (const auto& message : request.chatMessages) {
        if (message.role != "system") {
            continue;
        }
        const std::string_view content = message.content;
        const auto at = atStart ? (content.starts_with(opening) ? 0 : std::string_view::npos) : content.find(opening);
        if (at == std::string_view::npos) {
            continue;
        }
        const auto from = at + opening.size();
        const auto to = content.find(closing, from);
        if (to != std::string_view::npos && to > from) {
            return std::string(content.substr(from, to - from));
        }
    }
    return {};
}

std::string LowerAsciiFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

std::string SpokenList(const std::vector<std::string>& items, Languages language) {
    std::vector<std::string> kept;
    for (const auto& item : items) {
        if (!item.empty()) {
            kept.push_back(LowerAsciiFirst(item));
        }
    }
    std::string list;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            list += i + 1 == kept.size() ? std::string(BuiltinReplies::ListJoiner(language)) : std::string(", ");
        }
        list += kept[i];
    }
    return list;
}

Facts GatherFacts(const ChatRequest& request, const ChatContext& context, Languages language, std::string player) {
    Facts facts;
    facts.language = language;
    facts.player = std::move(player);
    switch (language) {
        case Languages::Română:
            facts.bot = Between(request, "Ești ", ", ", true);
            facts.country = Between(request, " locuiește în ", ".", false);
            break;
        case Languages::Español:
            facts.bot = Between(request, "Eres ", ", ", true);
            facts.country = Between(request, " vive en ", ".", false);
            break;
        case Languages::English:
            facts.bot = Between(request, "You are ", ", ", true);
            facts.country = Between(request, " lives in ", ".", false);
            break;
    }
    if (context.profile) {
        const PlayerBotConfiguration& profile = *context.profile;
        if (facts.bot.empty()) {
            facts.bot = profile.BotName.value_or("");
        }
        const auto& traits = profile.ChoosenBotTraits_loc && !profile.ChoosenBotTraits_loc->empty()
                                 ? profile.ChoosenBotTraits_loc
                                 : profile.ChoosenBotTraits;
        if (traits) {
            facts.traits = SpokenList(*traits, language);
        }
        facts.relation = profile.RelationDesc_loc.value_or("");
        if (facts.relation.empty()) {
            facts.relation = profile.RelationDesc.value_or("");
        }
    }
    const ChatMessage* current = LastUserMessage(request);
    for (const auto& message : request.chatMessages) {
        if (message.role == "assistant") {
            facts.said.push_back(BuiltinIntentClassifier::Normalize(message.content));
        } else if (message.role == "user" && &message != current &&
                   BuiltinIntentClassifier::Classify(AsAsked(message.content, facts.player)) ==
                       BuiltinIntent::Statement) {
            ++facts.statements;
        }
    }
    return facts;
}

// An English statement in the first person, turned to the second; empty for any other statement.
std::string Reflect(const std::string& statement) {
    static const std::array<std::pair<std::string_view, std::string_view>, 14> swaps{{
        {"i", "you"},
        {"i'm", "you're"},
        {"im", "you're"},
        {"i've", "you've"},
        {"i'd", "you'd"},
        {"i'll", "you'll"},
        {"me", "you"},
        {"my", "your"},
        {"mine", "yours"},
        {"myself", "yourself"},
        {"am", "are"},
        {"was", "were"},
        {"we", "we"},
        {"our", "our"},
    }};
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < statement.size()) {
        const auto space = statement.find(' ', at);
        const auto word = statement.substr(at, space == std::string::npos ? std::string::npos : space - at);
        if (!word.empty()) {
            words.push_back(word);
        }
        if (space == std::string::npos) {
            break;
        }
        at = space + 1;
    }
    const auto lower = [](std::string word) {
        for (char& c : word) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return word;
    };
    if (words.empty()) {
        return {};
    }
    const std::string first = lower(words.front());
    if (first != "i" && first != "i'm" && first != "im" && first != "i've" && first != "my") {
        return {};
    }
    std::string reflected;
    for (const auto& word : words) {
        std::string out = word;
        const std::string key = lower(word);
        for (const auto& [from, to] : swaps) {
            if (key == from) {
                out = std::string(to);
                break;
            }
        }
        if (!reflected.empty()) {
            reflected += ' ';
        }
        reflected += out;
    }
    return reflected;
}

// The statement as said, without the closing punctuation; lower-cased at its start in English,
// where it goes inside a sentence (but "I" stays).
std::string AsSaid(std::string statement, Languages language) {
    while (!statement.empty() &&
           (statement.back() == '.' || statement.back() == '!' || statement.back() == '?' || statement.back() == ' ')) {
        statement.pop_back();
    }
    if (language == Languages::English && !(statement.starts_with("I ") || statement.starts_with("I'"))) {
        statement = LowerAsciiFirst(std::move(statement));
    }
    return statement;
}

// Fills a form; nullopt when it holds a placeholder this conversation has no value for.
std::optional<std::string> Fill(std::string_view form,
                                const std::vector<std::pair<std::string_view, std::string>>& values) {
    std::string text(form);
    for (const auto& [placeholder, value] : values) {
        if (text.find(placeholder) == std::string::npos) {
            continue;
        }
        if (value.empty() && placeholder != "{player}") {
            return std::nullopt;
        }
        if (value.empty()) {
            ReplaceAll(text, std::string(", ") + std::string(placeholder), "");
            ReplaceAll(text, std::string(placeholder) + "! ", "");
            ReplaceAll(text, std::string(placeholder) + ", ", "");
        }
        ReplaceAll(text, placeholder, value);
    }
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

// The first sentence of a reply, normalized: what tells whether it was said before, even when the
// history keeps the answer shortened.
std::string FirstSentence(const std::string& text) {
    std::size_t end = text.size();
    for (const char* mark : {". ", "! ", "? "}) {
        end = std::min(end, text.find(mark));
    }
    return BuiltinIntentClassifier::Normalize(text.substr(0, end));
}

bool SaidBefore(const Facts& facts, const std::string& text, bool whole) {
    const std::string probe = whole ? BuiltinIntentClassifier::Normalize(text) : FirstSentence(text);
    for (const auto& earlier : facts.said) {
        if (earlier.find(probe) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether every placeholder of the form has a value here (the player's name may be left out).
bool Fillable(std::string_view form, const std::vector<std::pair<std::string_view, std::string>>& values) {
    for (const auto& [placeholder, value] : values) {
        if (value.empty() && placeholder != "{player}" && form.find(placeholder) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::string Compose(BuiltinIntent intent, const Facts& facts, const std::string& question) {
    const auto forms = BuiltinReplies::Forms(intent, facts.language);
    const auto uses = [&forms](std::string_view placeholder) {
        return std::any_of(forms.begin(), forms.end(),
                           [placeholder](std::string_view form) { return form.find(placeholder) != form.npos; });
    };
    // What the question becomes in a reply is worked out only for intents whose forms use it.
    const std::string said = uses("{said}") || uses("{reflected}") ? AsSaid(question, facts.language) : std::string();
    const std::vector<std::pair<std::string_view, std::string>> values{
        {"{player}", facts.player},
        {"{bot}", facts.bot},
        {"{traits}", facts.traits},
        {"{relation}", facts.relation},
        {"{country}", facts.country},
        {"{reflected}", facts.language == Languages::English && !said.empty() ? Reflect(said) : std::string()},
        {"{said}", said},
    };
    // Statements are reflected back in each form in turn, so that two in a row never sound alike;
    // the forms that reflect nothing are kept for when every reflecting one was said. The other
    // intents take their first form not said yet. The order is settled on the forms; each is
    // filled only when its turn comes, since the first one not said yet usually ends the search.
    std::vector<std::string_view> rotating;
    std::vector<std::string_view> order;
    for (const auto form : forms) {
        if (Fillable(form, values)) {
            const bool reflects =
                form.find("{said}") != std::string_view::npos || form.find("{reflected}") != std::string_view::npos;
            (intent == BuiltinIntent::Statement && reflects ? rotating : order).push_back(form);
        }
    }
    if (!rotating.empty()) {
        std::rotate(rotating.begin(),
                    rotating.begin() + static_cast<std::ptrdiff_t>(facts.statements % rotating.size()), rotating.end());
        order.insert(order.begin(), rotating.begin(), rotating.end());
    }
    if (order.empty()) {
        order.push_back(BuiltinReplies::Forms(BuiltinIntent::OpenQuestion, facts.language).front());
    }
    std::vector<std::string> candidates;
    candidates.reserve(order.size());
    for (const auto form : order) {
        candidates.push_back(*Fill(form, values));
        if (!SaidBefore(facts, candidates.back(), false)) {
            return std::move(candidates.back());
        }
    }
    // Every form was said already: a form carried on with one follow-up, then with two, the first
    // combination not said yet. That outlasts the history the app sends (ten questions at most).
    const auto& followUps = BuiltinReplies::FollowUps(facts.language);
    for (const auto& candidate : candidates) {
        for (const auto followUp : followUps) {
            const std::string text = candidate + std::string(followUp);
            if (!SaidBefore(facts, text, true)) {
                return text;
            }
        }
    }
    for (const auto& candidate : candidates) {
        for (const auto first : followUps) {
            for (const auto second : followUps) {
                const std::string text = candidate + std::string(first) + std::string(second);
                if (first != second && !SaidBefore(facts, text, true)) {
                    return text;
                }
            }
        }
    }
    return candidates.front();
}

// A statement's feeling: happy when it speaks of something good, neutral otherwise.
ResponseFeeling FeelingFor(BuiltinIntent intent, const std::string& question) {
    if (intent != BuiltinIntent::Statement) {
        return BuiltinReplies::FeelingOf(intent);
    }
    static const std::array<std::string_view, 24> good{
        " nice ",    " good ",     " great ",  " wonderful ", " happy ",       " beautiful ",
        " fun ",     " amazing ",  " frumos ", " frumoasa ",  " bine ",        " minunat ",
        " fericit ", " fericita ", " grozav ", " super ",     " bueno ",       " buen ",
        " genial ",  " bonito ",   " bonita ", " feliz ",     " maravilloso ", " estupendo "};
    const std::string words = BuiltinIntentClassifier::Normalize(question);
    for (const auto word : good) {
        if (words.find(word) != std::string::npos) {
            return ResponseFeeling::Happy;
        }
    }
    return ResponseFeeling::Neutral;
}

}  // namespace

Languages BuiltinChatResponder::DetectLanguage(const ChatRequest& request) {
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

std::int32_t BuiltinChatResponder::CountTokens(std::string_view text) {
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

ChatResponse BuiltinChatResponder::Respond(const ChatRequest& request, const ChatContext& context) {
    const Languages language = DetectLanguage(request);
    const std::string player = PlayerName(request);
    const std::string question = Question(request, player);
    const BuiltinIntent intent = BuiltinIntentClassifier::Classify(question);
    const ResponseFeeling feeling = FeelingFor(intent, question);
    const Facts facts = GatherFacts(request, context, language, player);

    std::string reply = Compose(intent, facts, question);
    const std::string& quoted = request.quotedName;
    if (!quoted.empty() && quoted != "None" && quoted != "No Custumization") {
        std::string quote(BuiltinReplies::QuoteForm(language));
        ReplaceAll(quote, "{quoted}", quoted);
        reply += quote;
    }
    // What a model would run on with if nothing stopped it: the player's next line.
    const std::string generated = reply + "\n" + player + ": " + std::string(BuiltinReplies::Continuation(language));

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
    response.usage.completion_tokens =
        Clamp(std::int64_t{CountTokens(response.content)} + CountTokens(response.feeling));
    response.usage.total_tokens = Clamp(std::int64_t{response.usage.prompt_tokens} + response.usage.completion_tokens);
    return response;
}

}  // namespace companion
