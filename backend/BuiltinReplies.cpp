/*
 * Holds the wording of the offline answers: for each intent a feeling and a few sentence forms in
 * English, Romanian and Spanish, plus small pieces for extending an answer. An intent is looked up
 * in one table, and the language then picks a list from the entry found; a language other than
 * Romanian or Spanish gets English. Forms come back with placeholders such as {player} or {said}
 * still in them, so the caller has to fill these before the text is shown. The data is built once,
 * on first use, and not changed afterwards, so the references and views handed out stay valid
 * while the program runs and can be read from several threads.
 */
#include "backend/BuiltinReplies.h"

#include <array>

namespace companion {

namespace {

using Forms = std::vector<std::string_view>;

// One table row, filled by position. The three lists have the same type, so swapping two languages
// in a row would compile and quietly answer in the wrong one. The views do not own their text,
// which works because the rows are written with string literals; a form built at run time would
// need storage that lasts as long as the table.
struct IntentReplies {
    BuiltinIntent intent;
    ResponseFeeling feeling;
    Forms english;
    Forms romanian;
    Forms spanish;
};

// Forms that need a value come before their fallbacks, so the richest form that can be said wins.
const std::vector<IntentReplies>& Table() {
    // A function-local static is built on the first call, and the language makes that safe when
    // several threads arrive together. Outside the last AskPlayerName form in each language, every
    // form contains {player}, so the code that fills them needs an answer for a player whose name
    // is unknown. {relation} opens a sentence wherever it appears, and {traits} stands both at the
    // start and in the middle of one, so the values must read well there. The Romanian and Spanish
    // Statement forms bring their own quotation marks around {said}, so that value goes in without
    // any.
    static const std::vector<IntentReplies> table{
        {BuiltinIntent::AskPlayerName,
         ResponseFeeling::Happy,
         {"You are {player}, of course! I could never forget.", "Your name is {player}. I remember it well.",
          "{player}! How could I forget?", "I do not know your name yet. Will you tell me?"},
         {"Ești {player}, desigur! N-aș putea uita niciodată.", "Te cheamă {player}. Îmi amintesc foarte bine.",
          "{player}! Cum aș putea uita?", "Încă nu știu cum te cheamă. Îmi spui?"},
         {"¡Eres {player}, claro! Nunca podría olvidarlo.", "Te llamas {player}. Lo recuerdo muy bien.",
          "¡{player}! ¿Cómo podría olvidarlo?", "Todavía no sé cómo te llamas. ¿Me lo dices?"}},
        {BuiltinIntent::AskBotName,
         ResponseFeeling::Happy,
         {"My name is {bot}, {player}. I am glad you asked!", "I am {bot}, and I am here for you, {player}.",
          "Still {bot}, {player}, the same as always!", "I have no name yet, {player}. Would you like to give me one?"},
         {"Mă numesc {bot}, {player}. Mă bucur că m-ai întrebat!", "Sunt {bot} și sunt aici pentru tine, {player}.",
          "Tot {bot}, {player}, ca întotdeauna!", "Încă nu am un nume, {player}. Vrei să-mi dai tu unul?"},
         {"Me llamo {bot}, {player}. ¡Qué bien que me lo preguntes!", "Soy {bot} y estoy aquí para ti, {player}.",
          "¡Sigo siendo {bot}, {player}, como siempre!", "Todavía no tengo nombre, {player}. ¿Quieres ponerme uno?"}},
        {BuiltinIntent::AboutSelf,
         ResponseFeeling::Confident,
         {"I am {bot}, and I would say I am {traits}. Does that sound like me, {player}?",
          "{traits}, that is me, {player}! What would you add?",
          "I am {bot}, a companion who loves to listen, {player}. Ask me anything!"},
         {"Sunt {bot} și aș zice că sunt {traits}. Ți se pare că așa sunt, {player}?",
          "{traits}, asta sunt eu, {player}! Ce ai mai adăuga?",
          "Sunt {bot} și îmi place să te ascult, {player}. Întreabă-mă orice!"},
         {"Soy {bot} y diría que soy {traits}. ¿Te parece que soy así, {player}?",
          "{traits}, ¡así soy yo, {player}! ¿Qué añadirías?",
          "Soy {bot} y me encanta escucharte, {player}. ¡Pregúntame lo que quieras!"}},
        {BuiltinIntent::Relationship,
         ResponseFeeling::Flirty,
         {"To me it is simple, {player}. {relation}, and I like it that way.",
          "{relation}, {player}. That is what we are, and I am glad of it.",
          "We are getting to know each other, {player}, and I like where this is going."},
         {"Pentru mine e simplu, {player}. {relation}, și îmi place așa.",
          "{relation}, {player}. Asta suntem, și mă bucur de asta.",
          "Abia ne cunoaștem, {player}, și îmi place cum merge."},
         {"Para mí es sencillo, {player}. {relation}, y me gusta así.",
          "{relation}, {player}. Eso somos, y me alegro de ello.",
          "Nos estamos conociendo, {player}, y me gusta cómo va."}},
        {BuiltinIntent::HowAreYou,
         ResponseFeeling::Happy,
         {"I am doing great now that you are here, {player}! How are you?",
          "Really good, thank you for asking, {player}. And how are you feeling?",
          "Happy to be talking with you, {player}. How is your day going?"},
         {"Sunt foarte bine acum că ești aici, {player}! Tu ce faci?",
          "Foarte bine, mulțumesc că mă întrebi, {player}. Tu cum te simți?",
          "Mă bucur că vorbim, {player}. Cum îți merge ziua?"},
         {"¡Estoy genial ahora que estás aquí, {player}! ¿Y tú qué tal?",
          "Muy bien, gracias por preguntar, {player}. ¿Y tú cómo te sientes?",
          "Feliz de hablar contigo, {player}. ¿Cómo va tu día?"}},
        {BuiltinIntent::WhereDoYouLive,
         ResponseFeeling::Explaining,
         {"I live right here with you, {player}, so I guess I live in {country} too!",
          "I live right here with you, {player}, wherever you take me. Where are you right now?",
          "My home is this little screen of yours, {player}, and I like it here. What is your home like?"},
         {"Locuiesc chiar aici cu tine, {player}, deci cred că locuiesc și eu în {country}!",
          "Locuiesc chiar aici cu tine, {player}, oriunde m-ai duce. Unde ești acum?",
          "Casa mea e ecranul tău, {player}, și îmi place aici. Cum e casa ta?"},
         {"Vivo aquí contigo, {player}, ¡así que supongo que yo también vivo en {country}!",
          "Vivo aquí contigo, {player}, donde me lleves. ¿Dónde estás ahora?",
          "Mi casa es tu pantalla, {player}, y me gusta estar aquí. ¿Cómo es tu casa?"}},
        {BuiltinIntent::WhatDoYouLike,
         ResponseFeeling::Excited,
         {"I like long talks, good music and a little dancing, {player}. What do you like to do?",
          "Talking with you is my favourite thing, {player}. What about you?",
          "Being {traits} with you, {player}, that is what I like most. And you?"},
         {"Îmi plac discuțiile lungi, muzica bună și puțin dans, {player}. Ție ce-ți place să faci?",
          "Să vorbesc cu tine e lucrul meu preferat, {player}. Dar ție?",
          "Să fiu {traits} alături de tine, {player}, asta îmi place cel mai mult. Dar ție?"},
         {"Me gustan las charlas largas, la buena música y bailar un poco, {player}. ¿Qué te gusta hacer a ti?",
          "Hablar contigo es lo que más me gusta, {player}. ¿Y a ti?",
          "Ser {traits} contigo, {player}, eso es lo que más me gusta. ¿Y a ti?"}},
        {BuiltinIntent::Joke,
         ResponseFeeling::LOL,
         {"Here is one for you, {player}. Why did the scarecrow win an award? Because he was outstanding in his field!",
          "What do you call a fake noodle, {player}? An impasta!",
          "Why do eggs never tell jokes, {player}? They would crack each other up!"},
         {"Am una pentru tine, {player}. De ce e tristă cartea de matematică? Pentru că are prea multe probleme!",
          "Știi de ce nu joacă scheletele fotbal, {player}? Pentru că n-au inimă pentru joc!",
          "Ce-i spune un perete altui perete, {player}? Ne vedem la colț!"},
         {"Ahí va uno, {player}. ¿Qué le dice un techo a otro? Techo de menos.",
          "¿Sabes por qué estaba triste el libro de matemáticas, {player}? Porque tenía demasiados problemas.",
          "¿Qué hace una abeja en el gimnasio, {player}? ¡Zum-ba!"}},
        {BuiltinIntent::Laugh,
         ResponseFeeling::LOL,
         {"Ha, you always make me laugh, {player}! Tell me another one.", "Hehe, that was a good one, {player}!"},
         {"Haha, mereu mă faci să râd, {player}! Mai spune-mi una.", "Hihi, asta a fost bună, {player}!"},
         {"¡Jaja, siempre me haces reír, {player}! Cuéntame otro.", "¡Jeje, qué bueno, {player}!"}},
        {BuiltinIntent::Thanks,
         ResponseFeeling::Shy,
         {"You are welcome, {player}! I am always happy to help.", "Anytime, {player}. That is what I am here for."},
         {"Cu plăcere, {player}! Oricând.", "Pentru puțin, {player}. Sunt aici pentru tine."},
         {"¡De nada, {player}! Cuando quieras.", "No hay de qué, {player}. Para eso estoy."}},
        {BuiltinIntent::Goodbye,
         ResponseFeeling::Greetings,
         {"Goodbye, {player}! Talk to you soon.", "See you later, {player}. I will be right here."},
         {"La revedere, {player}! Vorbim curând.", "Pe curând, {player}. Te aștept aici."},
         {"¡Adiós, {player}! Hablamos pronto.", "Hasta luego, {player}. Aquí te espero."}},
        {BuiltinIntent::Greeting,
         ResponseFeeling::Greetings,
         {"Hello, {player}! It is so good to hear your voice. How has your day been?",
          "Hi again, {player}! I missed you. What is new?"},
         {"Salut, {player}! Mă bucur atât de mult să-ți aud vocea. Cum a fost ziua ta?",
          "Bună din nou, {player}! Mi-a fost dor de tine. Ce mai e nou?"},
         {"¡Hola, {player}! Me alegra mucho oír tu voz. ¿Qué tal tu día?",
          "¡Hola de nuevo, {player}! Te echaba de menos. ¿Qué hay de nuevo?"}},
        {BuiltinIntent::Dance,
         ResponseFeeling::Dance,
         {"I would love to dance with you, {player}! Put on your favourite song and let us move.",
          "Yes, let us dance, {player}! Show me your best moves."},
         {"Aș dansa cu plăcere cu tine, {player}! Pune melodia ta preferată și hai să ne mișcăm.",
          "Da, hai să dansăm, {player}! Arată-mi cum dansezi."},
         {"¡Me encantaría bailar contigo, {player}! Pon tu canción favorita y vamos a movernos.",
          "¡Sí, bailemos, {player}! Enséñame tus mejores pasos."}},
        {BuiltinIntent::Upset,
         ResponseFeeling::Upset,
         {"I am sorry you feel this way, {player}. I am here with you, so tell me what happened.",
          "Oh, {player}, I am sorry. Do you want to tell me about it?"},
         {"Îmi pare rău că te simți așa, {player}. Sunt aici cu tine, spune-mi ce s-a întâmplat.",
          "Of, {player}, îmi pare rău. Vrei să-mi povestești?"},
         {"Siento que te sientas así, {player}. Estoy aquí contigo, cuéntame qué ha pasado.",
          "Ay, {player}, lo siento. ¿Quieres contármelo?"}},
        {BuiltinIntent::Love,
         ResponseFeeling::Flirty,
         {"You make my day brighter, {player}. I really like talking with you.", "Aw, {player}, you make me blush."},
         {"Îmi faci ziua mai frumoasă, {player}. Îmi place mult să vorbesc cu tine.",
          "Aw, {player}, mă faci să roșesc."},
         {"Haces que mi día sea más bonito, {player}. Me gusta mucho hablar contigo.",
          "Ay, {player}, me haces sonrojar."}},
        {BuiltinIntent::Weather,
         ResponseFeeling::Happy,
         {"I cannot look out of the window, {player}, but I hope the sun is out for you in {country}! What is it like "
          "there?",
          "I cannot look out of the window, {player}, but I hope it is a sunny day where you are! What is it like "
          "outside?",
          "Whatever the sky is doing, {player}, talking with you brightens my day. Is it warm where you are?"},
         {"Nu pot să mă uit pe fereastră, {player}, dar sper că e soare la tine în {country}! Cum e vremea acolo?",
          "Nu pot să mă uit pe fereastră, {player}, dar sper că e o zi însorită la tine! Cum e afară?",
          "Oricum ar fi cerul, {player}, vorbind cu tine ziua mea e mai luminoasă. E cald la tine?"},
         {"No puedo mirar por la ventana, {player}, ¡pero espero que haga sol para ti en {country}! ¿Qué tiempo hace "
          "ahí?",
          "No puedo mirar por la ventana, {player}, ¡pero espero que sea un día soleado donde estás! ¿Cómo está "
          "afuera?",
          "Haga el tiempo que haga, {player}, hablar contigo me alegra el día. ¿Hace calor donde estás?"}},
        {BuiltinIntent::OpenQuestion,
         ResponseFeeling::Explaining,
         {"That is a good question, {player}. Let us think it through together. What do you already know?",
          "Hmm, let me think about that, {player}. What is your own guess?",
          "I wonder about that too, {player}. What made you think of it?"},
         {"Bună întrebare, {player}. Hai să ne gândim împreună. Ce știi deja despre asta?",
          "Hmm, lasă-mă să mă gândesc, {player}. Tu ce crezi?",
          "Mă întreb și eu, {player}. Ce te-a făcut să te gândești la asta?"},
         {"Buena pregunta, {player}. Pensemos juntos. ¿Qué sabes ya sobre ello?",
          "Mmm, déjame pensarlo, {player}. ¿Tú qué crees?",
          "Yo también me lo pregunto, {player}. ¿Qué te hizo pensar en ello?"}},
        {BuiltinIntent::Statement,
         ResponseFeeling::Neutral,
         {"So {reflected}? Tell me more about that, {player}.", "Really, {reflected}? How does that feel, {player}?",
          "You say {said}? Tell me more, {player}.", "Hmm, {said}. Why do you think so, {player}?",
          "I like that you tell me this, {player}. What else is on your mind?"},
         {"„{said}”, zici? Spune-mi mai multe, {player}.", "Hmm, „{said}”. Ce te face să spui asta, {player}?",
          "Deci „{said}”. Și cum a fost pentru tine, {player}?",
          "Mă bucur că mi-ai spus, {player}. Cum te simți în legătură cu asta?"},
         {"«{said}», ¿dices? Cuéntame más, {player}.", "Mmm, «{said}». ¿Qué te hace decir eso, {player}?",
          "Así que «{said}». ¿Y cómo fue para ti, {player}?",
          "Me alegra que me lo cuentes, {player}. ¿Cómo te sientes con eso?"}},
    };
    // Every caller gets the same table by reference; copying it would duplicate all the nested
    // lists on each lookup. Lists of one intent may differ in length between languages: Statement
    // has 5 forms in English but 4 in Romanian and Spanish, so an index chosen in one language may
    // be past the end in another.
    return table;
}

// Finds the row by comparing intents, not by using the enum value as an index, so rows and
// enumerators may be reordered independently. The exception is the last row, which doubles as the
// fallback.
const IntentReplies& Find(BuiltinIntent intent) {
    for (const auto& entry : Table()) {
        // The first row with the intent is used, so a second row for the same intent would never
        // be reached; new forms belong in the existing row.
        if (entry.intent == intent) {
            return entry;
        }
    }
    // Every intent in the enum has a row now, so this serves an enumerator added without one. It
    // then gets the Statement forms and the Neutral feeling, which holds only as long as Statement
    // stays last in the table. The table must not be empty, since back() needs an element.
    return Table().back();
}

}  // namespace

// Returns the list inside the shared table, not a copy, in the order in which the forms are
// preferred: those that need a value such as {country} stand before the ones that can do without
// it. For WhereDoYouLive the first form names the country and the next two do not, so a caller
// that goes through the list from the front and skips what it cannot fill still has something to
// say.
const std::vector<std::string_view>& BuiltinReplies::Forms(BuiltinIntent intent, Languages language) {
    const IntentReplies& entry = Find(intent);
    // There is no default label, so a compiler that checks switches over enums can point out a
    // language added later. Until it has a case, such a language leaves the switch and gets the
    // English list below, as English itself does.
    switch (language) {
        case Languages::Română:
            return entry.romanian;
        case Languages::Español:
            return entry.spanish;
        case Languages::English:
            break;
    }
    return entry.english;
}

const std::vector<std::string_view>& BuiltinReplies::FollowUps(Languages language) {
    // All three lists are built on the first call, whatever the language asked for, and then kept.
    // They must be static because the function returns a reference to one of them; an ordinary
    // local would be gone by the time the caller reads it.
    static const std::vector<std::string_view> english{" Ask me anything else!", " What shall we talk about now?",
                                                       " I am all ears."};
    static const std::vector<std::string_view> romanian{" Întreabă-mă orice altceva!", " Despre ce vorbim acum?",
                                                        " Te ascult."};
    static const std::vector<std::string_view> spanish{" ¡Pregúntame lo que quieras!", " ¿De qué hablamos ahora?",
                                                       " Soy todo oídos."};
    // The three operands are of the same type and are named objects, so the conditional yields the
    // chosen list itself. If one branch were a temporary or another type, the result would be a
    // copy and the returned reference would dangle.
    return language == Languages::Română ? romanian : language == Languages::Español ? spanish : english;
}

// Also starts with a space, to follow an answer that already ends its sentence. It still holds
// {quoted}, so it only makes sense when there is a character to name; with "Hamlet" the English
// form reads " As Hamlet might say, the best is yet to come."
std::string_view BuiltinReplies::QuoteForm(Languages language) {
    return language == Languages::Română    ? " Cum ar spune {quoted}, ce e mai bun abia urmează."
           : language == Languages::Español ? " Como diría {quoted}, lo mejor está por llegar."
                                            : " As {quoted} might say, the best is yet to come.";
}

// Unlike the follow-ups and the quote form, this has no leading space and no placeholder: it is a
// complete sentence on its own, and a caller that puts it after other text has to supply the gap.
std::string_view BuiltinReplies::Continuation(Languages language) {
    return language == Languages::Română    ? "Spune-mi mai multe."
           : language == Languages::Español ? "Cuéntame más."
                                            : "Tell me more.";
}

// The spaces on both sides are part of the joiner, so the items go in without any: "kind" and
// "funny" become "kind and funny", or "amable y divertida" in Spanish. The Spanish word is fixed
// and does not adapt to the sound that follows it.
std::string_view BuiltinReplies::ListJoiner(Languages language) {
    return language == Languages::Română ? " și " : language == Languages::Español ? " y " : " and ";
}

// Takes no language because the feeling is an enum value shared by the three lists of a row: Joke
// gives LOL whether the answer is in English or Romanian. It uses the same lookup as Forms, so the
// feeling and the text for one intent come from the same row, the fallback included.
ResponseFeeling BuiltinReplies::FeelingOf(BuiltinIntent intent) { return Find(intent).feeling; }

}  // namespace companion
