/*
 * Turns the text of a script into a list of actions, or throws UiScriptError at the first line it
 * cannot accept. Parse cuts the text at newlines and counts the lines, Split breaks a line into
 * words and remembers which of them stood in quotes, and ParseLine chooses the action by the first
 * word and fills the fields of its kind. The quote flag travels with the word because the grammar
 * needs it to tell a keyword from a text. No scene is consulted here, so a path that names no
 * object passes and is found out when the action runs.
 */
#include "headless/UiScriptParser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "headless/UiScriptError.h"

namespace companion {
namespace {

using Action = UiScriptAction;

// In the order of KeyCode.
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::Count)> kKeyNames{"None",
                                                                                           "Escape",
                                                                                           "Return",
                                                                                           "KeypadEnter",
                                                                                           "Space",
                                                                                           "Backspace",
                                                                                           "Tab",
                                                                                           "Delete",
                                                                                           "CapsLock",
                                                                                           "LeftShift",
                                                                                           "RightShift",
                                                                                           "LeftControl",
                                                                                           "RightControl",
                                                                                           "LeftAlt",
                                                                                           "RightAlt",
                                                                                           "UpArrow",
                                                                                           "DownArrow",
                                                                                           "LeftArrow",
                                                                                           "RightArrow",
                                                                                           "Home",
                                                                                           "End",
                                                                                           "PageUp",
                                                                                           "PageDown",
                                                                                           "A",
                                                                                           "B",
                                                                                           "C",
                                                                                           "D",
                                                                                           "E",
                                                                                           "F",
                                                                                           "G",
                                                                                           "H",
                                                                                           "I",
                                                                                           "J",
                                                                                           "K",
                                                                                           "L",
                                                                                           "M",
                                                                                           "N",
                                                                                           "O",
                                                                                           "P",
                                                                                           "Q",
                                                                                           "R",
                                                                                           "S",
                                                                                           "T",
                                                                                           "U",
                                                                                           "V",
                                                                                           "W",
                                                                                           "X",
                                                                                           "Y",
                                                                                           "Z",
                                                                                           "Alpha0",
                                                                                           "Alpha1",
                                                                                           "Alpha2",
                                                                                           "Alpha3",
                                                                                           "Alpha4",
                                                                                           "Alpha5",
                                                                                           "Alpha6",
                                                                                           "Alpha7",
                                                                                           "Alpha8",
                                                                                           "Alpha9",
                                                                                           "F1",
                                                                                           "F2",
                                                                                           "F3",
                                                                                           "F4",
                                                                                           "F5",
                                                                                           "F6",
                                                                                           "F7",
                                                                                           "F8",
                                                                                           "F9",
                                                                                           "F10",
                                                                                           "F11",
                                                                                           "F12"};

// The limit in seconds for `wait` and for `within`, itself still accepted. The message in Seconds
// spells the number out, so the two have to change together.
constexpr double kLongestWait = 3600.0;

// A word of a line after reading: the outer quotes are gone and the escapes are already replaced
// by their characters.
struct Word {
    std::string text;
    // Keeps what the text alone no longer shows: `contains` and `"contains"` have the same text,
    // and this flag tells the keyword from the value.
    bool quoted = false;
};

// Scans the line once, with i at the next unread character. `type A/B "x y" # note` gives three
// words, the last one quoted and holding a blank. A line that is empty, blank or just a comment
// gives an empty list, which Parse takes as no action.
std::vector<Word> Split(std::string_view line, int number) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The carriage return counts as a blank because Parse cuts at the newline alone; with CRLF
        // line ends it would otherwise stick to the last word.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A comment starts only where a word could start. In `a#b` the sign is part of the word,
        // and inside quotes it is plain text.
        if (c == '#') break;
        Word word;
        if (c == '"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            // Without an exception the loop ends at the closing quote, at the end of the line, or
            // at a backslash with nothing behind it; `closed` separates the first case from the
            // other two. A text cannot run on into the next line, so a line break in it is written
            // as \n.
            while (i < line.size()) {
                const char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                // Ordinary bytes are copied as they are, blanks and `#` included, so UTF-8 text
                // passes through unchanged.
                if (q != '\\') {
                    word.text += q;
                    continue;
                }
                // A backslash as the last character has nothing to escape. Leaving here with
                // `closed` still false reports the text as not closed.
                if (i >= line.size()) break;
                switch (const char e = line[i++]) {
                    case '"':
                        word.text += '"';
                        break;
                    case '\\':
                        word.text += '\\';
                        break;
                    case 'n':
                        word.text += '\n';
                        break;
                    case 't':
                        word.text += '\t';
                        break;
                    default:
                        throw UiScriptError(number, std::string("unknown escape \\") + e + " in a quoted text");
                }
            }
            if (!closed) throw UiScriptError(number, "a quoted text is not closed");
            // Without this check `"a"b` would be read as two words, although no blank stands
            // between them.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                throw UiScriptError(number, "a quoted text must be followed by a blank");
            }
        } else {
            // A backslash has no special meaning outside quotes. This branch starts on a character
            // that is neither a blank nor a quote, so the word gets at least one character; an
            // empty word can come only from `""`.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"') throw UiScriptError(number, "a quote inside a word; quote the whole word");
                word.text += line[i++];
            }
        }
        // An empty quoted word is kept as well, so `type A ""` has its three words and is accepted
        // with nothing to type.
        words.push_back(std::move(word));
    }
    return words;
}

// Both bounds are inclusive and count the verb itself: `click PATH` is 2 to 2. ParseLine relies on
// this check before it indexes the words behind the verb.
void ExpectCount(const std::vector<Word>& words, std::size_t least, std::size_t most, int line, const char* usage) {
    if (words.size() < least || words.size() > most) throw UiScriptError(line, std::string("usage: ") + usage);
}

// An empty path has to be refused because it already has a meaning in an action: a swipe with an
// empty path starts from the centre of the screen.
std::string Path(const Word& word, int line) {
    if (word.text.empty()) throw UiScriptError(line, "an empty object path");
    return word.text;
}

// std::from_chars ignores the locale, so the decimal sign is a point everywhere, and it skips no
// leading blanks. It stops at the first character that does not fit, hence the comparison with the
// end: `2s` stops at the `s` and is refused.
double Seconds(const Word& word, int line) {
    double value = 0.0;
    const char* begin = word.text.data();
    const char* end = begin + word.text.size();
    const auto [at, error] = std::from_chars(begin, end, value);
    // from_chars also reads `nan` and `inf`. NaN compares false with both limits and would slip
    // through them, so finiteness is tested separately. A number in quotes is refused even if its
    // digits are good.
    if (word.quoted || error != std::errc() || at != end || !std::isfinite(value) || value < 0.0 ||
        value > kLongestWait) {
        throw UiScriptError(line, "\"" + word.text + "\" is not a number of seconds from 0 to 3600");
    }
    return value;
}

// Accepts a whole decimal number that fits an int: `1.5` leaves `.5` unread and is refused, and a
// number too large sets the error code. Zero is allowed because the runner reports 0 when no page
// is active.
int Page(const Word& word, int line) {
    int value = 0;
    const char* begin = word.text.data();
    const char* end = begin + word.text.size();
    const auto [at, error] = std::from_chars(begin, end, value);
    if (word.quoted || error != std::errc() || at != end || value < 0) {
        throw UiScriptError(line, "\"" + word.text + "\" is not a page number (1 for the first, 0 for none)");
    }
    return value;
}

// Needs at least one word, which Parse ensures by skipping lines without words. Fields that the
// kind does not use keep their defaults, and the runner reads some of these defaults as a choice,
// such as the empty path of a swipe.
Action ParseLine(const std::vector<Word>& w, int line) {
    Action action;
    action.line = line;
    const std::string& verb = w[0].text;
    if (w[0].quoted) throw UiScriptError(line, "an action must not be quoted");
    if (verb == "click" || verb == "press" || verb == "release") {
        // The joined usage string is a temporary that lives until the end of this statement, so
        // the pointer stays valid while ExpectCount uses it.
        ExpectCount(w, 2, 2, line, (verb + " PATH").c_str());
        action.kind = verb == "click"   ? Action::Kind::Click
                      : verb == "press" ? Action::Kind::Press
                                        : Action::Kind::Release;
        action.path = Path(w[1], line);
    } else if (verb == "type") {
        ExpectCount(w, 3, 4, line, "type PATH \"TEXT\" [done|cancel|open]");
        action.kind = Action::Kind::Type;
        action.path = Path(w[1], line);
        // Catches a forgotten text: in `type Field done` the third word is `done`, which would
        // otherwise be typed into the field.
        if (!w[2].quoted) throw UiScriptError(line, "the text to type must be in double quotes");
        action.text = w[2].text;
        // Without a fourth word both flags stay false, which is the same as writing `done`.
        if (w.size() == 4) {
            if (w[3].quoted || (w[3].text != "done" && w[3].text != "cancel" && w[3].text != "open"))
                throw UiScriptError(line, "type ends with done, cancel or open");
            action.cancel = w[3].text == "cancel";
            action.keepOpen = w[3].text == "open";
        }
    } else if (verb == "key") {
        ExpectCount(w, 2, 2, line, "key KEY");
        action.kind = Action::Kind::Key;
        // None comes back for a name not in the table and also for "None" itself, so `key None` is
        // refused too. Case matters: `A` is a key, `a` is not.
        action.key = UiScriptParser::KeyFromName(w[1].text);
        if (action.key == KeyCode::None) throw UiScriptError(line, "unknown key \"" + w[1].text + "\"");
    } else if (verb == "swipe") {
        ExpectCount(w, 2, 3, line, "swipe left|right|up|down [PATH]");
        action.kind = Action::Kind::Swipe;
        const std::string& d = w[1].text;
        if (d == "left")
            action.direction = Action::Direction::Left;
        else if (d == "right")
            action.direction = Action::Direction::Right;
        else if (d == "up")
            action.direction = Action::Direction::Up;
        else if (d == "down")
            action.direction = Action::Direction::Down;
        else
            throw UiScriptError(line, "a swipe goes left, right, up or down, not \"" + d + "\"");
        // Left out, the path stays empty and the swipe starts from the centre of the screen.
        if (w.size() == 3) action.path = Path(w[2], line);
    } else if (verb == "wait") {
        ExpectCount(w, 2, 2, line, "wait SECONDS");
        action.kind = Action::Kind::Wait;
        // Zero is accepted and makes the runner go on without running a frame for this line.
        action.seconds = Seconds(w[1], line);
    } else if (verb == "expect") {
        // Two words are enough to read which value is expected. The full count depends on the form
        // and is checked below, once it is known whether `contains` is there.
        if (w.size() < 2)
            throw UiScriptError(line, "usage: expect text|page|active|above-keyboard PATH VALUE [within SECONDS]");
        const std::string& what = w[1].text;
        // `expect text PATH contains "TEXT"`: a part of the text; a quoted "contains" is a text.
        action.contains = what == "text" && w.size() >= 5 && !w[3].quoted && w[3].text == "contains";
        // The index of the word that holds the expected value. In `expect text A "x" within 2` it
        // is 3, so `within` is word 4 and the seconds are word 5; with `contains` in front of the
        // text they all move up by one.
        const std::size_t value = action.contains ? 4 : 3;
        const std::string usage = what == "text" ? "expect text PATH [contains] \"TEXT\" [within SECONDS]"
                                                 : "expect " + what + " PATH VALUE [within SECONDS]";
        // The line ends either with the value or with two more words behind it. One extra word,
        // such as `within` without its seconds, fits neither count and is refused.
        if (w.size() != value + 1 && w.size() != value + 3) throw UiScriptError(line, "usage: " + usage);
        if (w.size() == value + 3) {
            if (w[value + 1].quoted || w[value + 1].text != "within") throw UiScriptError(line, "usage: " + usage);
            // Without `within` the seconds stay 0, which makes the runner look once and not wait.
            action.seconds = Seconds(w[value + 2], line);
        }
        // The path has the same place in all forms, since `contains` comes after it.
        action.path = Path(w[2], line);
        if (what == "text") {
            action.kind = Action::Kind::ExpectText;
            // Also catches `expect text A contains` with the text forgotten: with four words
            // `contains` is not taken as the keyword and stands unquoted in the place of the
            // value.
            if (!w[value].quoted) throw UiScriptError(line, "the expected text must be in double quotes");
            action.text = w[value].text;
        } else if (what == "page") {
            action.kind = Action::Kind::ExpectPage;
            action.page = Page(w[value], line);
        } else if (what == "active" || what == "above-keyboard") {
            action.kind = what == "active" ? Action::Kind::ExpectActive : Action::Kind::ExpectAboveKeyboard;
            // These are the spellings the runner uses when it turns the scene's state into text,
            // and they are compared exactly, so `True` is refused.
            if (w[value].text != "true" && w[value].text != "false")
                throw UiScriptError(line, "expect " + what + " takes true or false");
            action.active = w[value].text == "true";
        } else {
            throw UiScriptError(line, "expect what? text, page, active or above-keyboard, not \"" + what + "\"");
        }
    } else if (verb == "screenshot") {
        ExpectCount(w, 2, 2, line, "screenshot FILE");
        action.kind = Action::Kind::Screenshot;
        // Can be empty only as `""`. The name is otherwise passed on as written.
        if (w[1].text.empty()) throw UiScriptError(line, "an empty file name");
        action.text = w[1].text;
    } else {
        // Verbs are compared with their case, so `Click` ends up here.
        throw UiScriptError(line, "unknown action \"" + verb + "\"");
    }
    return action;
}

}  // namespace

std::vector<UiScriptAction> UiScriptParser::Parse(std::string_view script) {
    std::vector<UiScriptAction> actions;
    int number = 0;
    std::size_t start = 0;
    // After a final newline, start equals the size. That last empty line is still read, yields no
    // words and ends the loop; an empty script goes the same way and gives an empty list.
    while (start <= script.size()) {
        const auto end = script.find('\n', start);
        const std::string_view line =
            script.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        ++number;
        const auto words = Split(line, number);
        if (!words.empty()) actions.push_back(ParseLine(words, number));
        // The last line has no newline behind it. Without this break, npos + 1 would wrap round to
        // 0 and the script would be read again from its beginning.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return actions;
}

// The position of a name in kKeyNames is the numeric value of its KeyCode, so a key added to the
// enum needs its name at the same place in the table. A name left out in the middle would give the
// keys behind it the wrong code.
KeyCode UiScriptParser::KeyFromName(std::string_view name) {
    // Starts at 1 to pass over "None", which is the answer for not found and not a key to press.
    for (std::size_t i = 1; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

}  // namespace companion
