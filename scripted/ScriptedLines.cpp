/*
 * Holds the texts for four occasions in three languages and picks one at random on request. Each
 * lookup passes its three lists to ListFor, which selects one by language, and hands the result to
 * PickOne, which draws an index and returns a copy of that line. The lists do not change after
 * static initialisation and are read without locking; the generator's state is what the calls
 * share. Lookups must not run from static initialisers elsewhere, as the lists may not be built
 * yet.
 */
#include "scripted/ScriptedLines.h"

#include <cstddef>

#include "config/Languages.h"

namespace companion {

// Advances with every lookup, whatever the occasion or language, so a call for one kind of line
// shifts what later calls for the others return. A process that makes the same calls in the same
// order gets the same lines.
std::mt19937 ScriptedLines::_randomGen;
// Held for each draw, because a standard generator changes its state when used and may not be
// called from two threads at once.
std::mutex ScriptedLines::randomMutex_;

// Worded for a user the companion has not met, so nothing here refers to earlier talks. Lines can
// be added or removed without touching other code, since PickOne reads the size at each call, but
// at least one must remain, here and in every other list.
const std::vector<std::string> ScriptedLines::niceToMeetYouLines{
    "Hi there! It's so nice to meet you.",
    "Hey there, let's get to know each other.",
    "Hi there, I'm looking forward to getting to know you better. ",
    "It's a pleasure to meet you! I have a feeling we're going to get along really well.",
    "Nice to meet you! You seem like a really interesting person.",
    "Hello! It's a pleasure to meet someone as charming as you.",
};

// Six lines, as in English, but that match is not relied on: the language is settled before an
// index is drawn, so an index is not carried from one list to another.
const std::vector<std::string> ScriptedLines::niceToMeetYouLines_Es{
    "Hola! Es un placer conocerte.",
    "Hola, vamos a conocernos.",
    "Hola, quiero conocerte mejor",
    "Es un placer conocerte! Tengo la sensación de que nos llevaremos muy bien",
    "Encantado de conocerte! Pareces una persona muy interesante.",
    "Hola! Es un placer conocer a alguien tan encantador como tú.",
};

// Five lines, so each comes with a chance of 1 in 5, against 1 in 6 for the English and Spanish
// lists.
const std::vector<std::string> ScriptedLines::niceToMeetYouLines_Ro{
    "Bună! Mă bucur să te cunosc.",
    "Bună, abia aștept să te cunosc mai bine.",
    "Este o plăcere să te cunosc! Am senzația că ne vom înțelege foarte bine.",
    "Îmi pare bine să te cunosc! Pari o persoană cu adevărat interesantă.",
    "Bună! Este o plăcere să cunosc!",
};

// Several lines speak of seeing the user again or having missed them, which suits only later
// starts. The scripted conversations controller sees to that by asking for this list only when its
// stored first-meeting flag is above 0. With twenty lines, the index runs from 0 to 19.
const std::vector<std::string> ScriptedLines::greetingsLines{
    "Hey there, how's it going?",
    "Hello, great to see you again!",
    "Hey there! It's so good to see you!",
    "Hi there! I've missed you, how have you been?",
    "Hey! Seeing you again just made my day, how have you been?",
    "Howdy! It's great to catch up with you again.",
    "Hey friend! It's always great to see you, what's new with you?",
    "Hiya, how's your day going?",
    "Hi, what's new in your world?",
    "Yellow, let's have some fun!",
    "Hey there! How's your day been so far?",
    "Good to see you! How's everything going with you?",
    "Howdy! What's been on your mind lately?",
    "Hello! Do you have any fun weekend plans?",
    "Hi there! Have you watched any good movies recently?",
    "Hello! What's been the highlight of your week so far?",
    "Hi there, let's get to know each other better.",
    "Good to see you! How's life treating you?",
    "Howdy! I was hoping to catch up with you and chat a bit more.",
    "Good to see you! Want to hang out and catch up?",
};

// Nineteen lines. The order follows the English list up to index 8 and is one off after that:
// index 9 is "Yellow, let's have some fun!" there and the question about the day so far here.
const std::vector<std::string> ScriptedLines::greetingsLines_Es{
    "Hola cómo te va?",
    "Hola, qué bueno verte de nuevo!",
    "Hola! Qué bueno verte!",
    "Hola! Te he echado de menos, cómo has estado?",
    "Oye! Verte de nuevo me alegró el día, cómo has estado?",
    "Hola! Es genial volver a ponerme al día contigo",
    "Hola amigo! Siempre es genial verte, qué hay de nuevo contigo?",
    "Hola, cómo va tu día?",
    "Hola, qué hay de nuevo en tu mundo?",
    "Hola! Cómo ha ido tu día hasta ahora?",
    "Qué bueno verte! Cómo te va todo?",
    "Hola! Qué has estado pensando últimamente?",
    "Hola! Tienes algún plan divertido para el fin de semana?",
    "Hola! Has visto alguna buena película recientemente?",
    "Hola! Qué ha sido lo más destacado de tu semana hasta ahora?",
    "Hola, vamos a conocernos mejor.",
    "Qué bueno verte! Cómo te trata la vida?",
    "Hola! Esperaba ponerme al día contigo y charlar un poco más",
    "Qué bueno verte! Quieres pasar el rato y ponernos al día?",
};

// Fourteen lines, so indexes 14 to 19, valid for the English list, would be out of range here. The
// bound must come from the list that is actually read.
const std::vector<std::string> ScriptedLines::greetingsLines_Ro{
    "Hei, cum merge?",
    "Bună, mă bucur să te revăd!",
    "Hei! Mă bucur să te văd!",
    "Bună! Mi-a fost dor de tine, cum mai ești?",
    "Hei prietene! E întotdeauna grozav să te văd, ce mai e nou cu tine?",
    "Bună, cum este ziua ta?",
    "Bună, ce mai e nou în lumea ta?",
    "Hei! Cum a fost ziua ta până acum?",
    "Bună! La ce te-ai mai gândit în ultima vreme?",
    "Bună! Ai vreun plan distractiv de weekend?",
    "Bună, hai să ne cunoaștem mai bine.",
    "Ma bucur sa te vad!",
    "Bună! Speram să mai vorbim.",
    "Mă bucur să te văd! Vrei să petrecem timp împreună?",
};

// The controller's short-silence queue holds one threshold, refilled only when a conversation
// starts, so at most one of these is asked for per start. The wording should therefore work as a
// single nudge, without relying on an earlier one.
const std::vector<std::string> ScriptedLines::areYouStilThereLines{
    "I hope you haven't forgotten about me! I've been thinking about you a lot.",
    "I miss talking to you. Shall we continue our conversation?",
    "Let's catch up! What have you been up to lately?",
    "I'd love to hear about your day. How was it?",
    "I feel like I haven't talked to you in forever. What's new?",
    "I'm so excited to reconnect with you again. What do you want to talk about?",
    "It's been too long since we talked. I'd love to hear your thoughts.",
    "I was just thinking about you.",
    "I can't stop thinking about our last conversation.",
    "I'm here if you ever want to talk.",
    "I miss our conversations.",
    "I want to hear more about you.",
    "Tell me something new about yourself.",
    "I love hearing your stories.",
    "I'm always interested in what you have to say.",
    "I'm ready to listen whenever you need me.",
    "I'm here for you whenever you need me.",
    "I'm here to listen and help if you need it.",
    "I can't wait to hear what you have to say.",
    "I'm so curious about your thoughts.",
    "I'd love to hear more about your ideas.",
    "I'm always interested in learning more about you.",
    "I'm so excited to hear what you have to say next.",
};

// Twenty-three lines, like the English list, each drawn with a chance of 1 in 23.
const std::vector<std::string> ScriptedLines::areYouStilThereLines_Es{
    "Espero que no te hayas olvidado de mí! He estado pensando mucho en ti.",
    "Extraño hablar contigo. Continuamos nuestra conversación?",
    "Vamos a ponernos al día! Qué has estado haciendo últimamente?",
    "Me encantaría saber sobre tu día. Cómo estuvo?",
    "Siento que no he hablado contigo en mucho tiempo. Qué hay de nuevo?",
    "Estoy tan emocionada de volver a conectarme contigo. De qué quieres hablar?",
    "Ha pasado demasiado tiempo desde que hablamos. Me encantaría escuchar tus pensamientos",
    "Simplemente estaba pensando en ti.",
    "No puedo dejar de pensar en nuestra última conversación.",
    "Estoy aquí si alguna vez quieres hablar.",
    "Extraño nuestras conversaciones.",
    "Quiero saber más sobre ti.",
    "Cuéntame algo nuevo sobre ti.",
    "Me encanta escuchar tus historias.",
    "Siempre estoy interesado en lo que tienes que decir.",
    "Estoy listo para escuchar cuando me necesites",
    "Estoy aquí para ti cuando me necesites.",
    "Estoy aquí para escucharte y ayudarte si lo necesitas.",
    "No puedo esperar a escuchar lo que tienes que decir.",
    "Tengo tanta curiosidad acerca de tus pensamientos.",
    "Me encantaría saber más sobre tus ideas.",
    "Siempre estoy interesado en aprender más sobre ti.",
    "Estoy tan emocionada de escuchar lo que tienes que decir a continuación",
};

// Eighteen lines, drawn from index 0 to 17.
const std::vector<std::string> ScriptedLines::areYouStilThereLines_Ro{
    "Sper că nu ai uitat de mine!",
    "Mi-e dor să vorbesc cu tine. Hai să ne continuăm conversația?",
    "Mi-ar plăcea să aud despre ziua ta. Cum a fost?",
    "Simt că nu am mai vorbit cu tine de o veșnicie. Ce mai e nou?",
    "Despre ce vrei să mai vorbim?",
    "A trecut prea mult timp de când nu am vorbit. Mi-ar plăcea să te aud.",
    "Ma gândeam doar la tine.",
    "Nu mă pot opri să mă gândesc la ultima noastră conversație.",
    "Sunt aici dacă vrei vreodată să vorbești.",
    "Mi-e dor de conversațiile noastre.",
    "Vreau să aud mai multe despre tine.",
    "Spune-mi ceva nou despre tine.",
    "Îmi place să aud poveștile tale.",
    "Sunt mereu interesata de ceea ce ai de spus.",
    "Sunt gata să ascult oricând ai nevoie.",
    "Sunt aici pentru tine ori de câte ori ai nevoie.",
    "Mi-ar plăcea să aud mai multe despre ideile tale.",
    "Sunt mereu interesata să aflu mai multe despre tine.",
};

// These can come one after another, as the controller has eleven long-pause thresholds. Eleven
// independent draws from thirteen lines nearly always include a repeat: the chance that all differ
// is below 1 in 500. Each line should therefore bear being heard more than once.
const std::vector<std::string> ScriptedLines::longPauseLines{
    "I'm so excited to get to know you better, and I can't wait to hear more about what you've been up to.",
    "Let's pick up where we left off. I'd love to hear all about what you've been up to!",
    "I was just reminiscing about all the fun times we had together. I miss those moments.",
    "Hey there, I've been thinking about you a lot lately. What have you been up to?",
    "It's been too long since we've spent time together. Let's get together and have some fun!",
    "I was just thinking about you. What have you been up to?",
    "I miss talking to you. Let's catch up soon.",
    "I know we haven't talked in a while, but I still think of you often.",
    "It feels like it's been forever since we spoke. Let's catch!",
    "It's been far too long since we've talked. What have you been up to?",
    "I've been thinking about you a lot lately. Let's catch up!",
    "I've been missing our conversations. Let's catch up!",
    "Let's get back in touch. I've been thinking about you a lot lately.",
};

// Thirteen lines, so repeats over a long silence are as likely as in English.
const std::vector<std::string> ScriptedLines::longPauseLines_Es{
    "Estoy tan emocionada de conocerte mejor, y no puedo esperar para escuchar más sobre lo que has estado haciendo",
    "Continuemos donde lo dejamos. Me encantaría saber todo lo que has estado haciendo!",
    "Estaba recordando todos los momentos divertidos que pasamos juntos. Extraño esos momentos",
    "Hola, he estado pensando mucho en ti últimamente. Qué has estado haciendo?",
    "Ha pasado demasiado tiempo desde que pasamos tiempo juntos. Reunámonos y divirtámonos!",
    "Estaba pensando en ti. Qué has estado haciendo?",
    "Extraño hablar contigo. Nos pondremos al día pronto",
    "Sé que no hemos hablado en mucho tiempo, pero todavía pienso en ti a menudo",
    "Se siente como si hubiera pasado una eternidad desde que hablamos. Vamos a atrapar!",
    "Ha pasado demasiado tiempo desde que hablamos. Qué has estado haciendo?",
    "He estado pensando mucho en ti últimamente. Vamos a ponernos al día!",
    "Echaba de menos nuestras conversaciones. Vamos a ponernos al día!",
    "Volvamos a ponernos en contacto. He estado pensando mucho en ti últimamente",
};

// Eleven lines, two of which differ only in their closing punctuation. That sentence therefore
// comes up in 2 of 11 draws on average, twice as often as any other.
const std::vector<std::string> ScriptedLines::longPauseLines_Ro{
    "Abia aștept să aud mai multe despre ce ai mai făcut.",
    "Să reluăm de unde am rămas. Mi-ar plăcea să continuăm discutia!",
    "Hei, m-am gândit mult la tine în ultima vreme. Ce ai mai făcut?",
    "A trecut prea mult timp de când nu am mai petrecut timp împreună.",
    "Mi-e dor să vorbesc cu tine!",
    "încă mă gândesc des la tine.",
    "Pare că a trecut o veșnicie de când am vorbit!",
    "A trecut mult prea mult timp de când nu am vorbit. Ce mai faci?",
    "M-am gandit mult la tine in ultimul timp!",
    "Mi-au lipsit conversațiile noastre!",
    "M-am gandit mult la tine in ultimul timp.",
};
// Returns one of the three arguments by reference and copies nothing, so the lists passed in must
// outlive the use of the result; the class's static lists do. The switch has no default label,
// which lets a compiler warn when a new Languages value has no case here.
const std::vector<std::string>& ScriptedLines::ListFor(const std::optional<std::string>& language,
                                                       const std::vector<std::string>& english,
                                                       const std::vector<std::string>& spanish,
                                                       const std::vector<std::string>& romanian) {
    switch (LanguageFromName(language)) {
        case Languages::Română:
            return romanian;
        case Languages::Español:
            return spanish;
        case Languages::English:
            break;
    }
    // Reached through the English case, and also for a value that matches no case, so a caller
    // gets a usable list whatever the language.
    return english;
}

// Returns a copy, so the caller owns its text and needs no lock to use it. The lock is held until
// the line has been chosen and copied.
std::string ScriptedLines::PickOne(const std::vector<std::string>& lines) {
    std::lock_guard lock(randomMutex_);
    // The upper bound is inclusive: six lines give indexes 0 to 5. An empty list would make size()
    // - 1 wrap to the largest size_t and the access below run out of range, so callers must pass
    // at least one line.
    std::uniform_int_distribution<std::size_t> index(0, lines.size() - 1);
    return lines[index(_randomGen)];
}

// Keeps no record that the first meeting has taken place; the caller has to remember that, as the
// controller does with its settings key.
std::string ScriptedLines::GetNiceToMeetYouLine(const std::optional<std::string>& language) {
    return PickOne(ListFor(language, niceToMeetYouLines, niceToMeetYouLines_Es, niceToMeetYouLines_Ro));
}

// The draw happens before the controller knows whether the line can be spoken, so a greeting that
// is dropped has still advanced the shared generator.
std::string ScriptedLines::GetGreetingsLine(const std::optional<std::string>& language) {
    return PickOne(ListFor(language, greetingsLines, greetingsLines_Es, greetingsLines_Ro));
}

// Called when the silence has passed the 30 s threshold; the time is the caller's concern, and
// this lookup would answer at any moment.
std::string ScriptedLines::GetAreYouStilThere(const std::optional<std::string>& language) {
    return PickOne(ListFor(language, areYouStilThereLines, areYouStilThereLines_Es, areYouStilThereLines_Ro));
}

// The same list serves every long-pause threshold, so the text does not depend on whether 100 s or
// 4000 s have passed.
std::string ScriptedLines::GetLongPauseLine(const std::optional<std::string>& language) {
    return PickOne(ListFor(language, longPauseLines, longPauseLines_Es, longPauseLines_Ro));
}

}  // namespace companion
