// A ui-script is a file the user names on the command line. Whatever it holds, reading it either
// gives actions or a UiScriptError naming a line of it, never anything else. What it reads must
// hold together (lines rising within the script, paths where the action needs one, waits within
// their bounds), and each action, written back as a line with every word quoted, must read back
// the same: quoting and escapes lose nothing.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless/UiScriptError.h"
#include "headless/UiScriptParser.h"

namespace {

using companion::UiScriptAction;
using Kind = UiScriptAction::Kind;

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string Number(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) std::abort();
    return std::string(buffer, end);
}

const char* DirectionName(UiScriptAction::Direction direction) {
    switch (direction) {
        case UiScriptAction::Direction::Left:
            return "left";
        case UiScriptAction::Direction::Right:
            return "right";
        case UiScriptAction::Direction::Up:
            return "up";
        case UiScriptAction::Direction::Down:
            break;
    }
    return "down";
}

// The action as one script line; nothing for a key (the parser keeps no key names to write).
std::optional<std::string> Line(const UiScriptAction& a) {
    const std::string within = a.seconds > 0.0 ? " within " + Number(a.seconds) : "";
    switch (a.kind) {
        case Kind::Click:
            return "click " + Quoted(a.path);
        case Kind::Press:
            return "press " + Quoted(a.path);
        case Kind::Release:
            return "release " + Quoted(a.path);
        case Kind::Type:
            return "type " + Quoted(a.path) + " " + Quoted(a.text) + (a.cancel ? " cancel" : " done");
        case Kind::Swipe:
            return std::string("swipe ") + DirectionName(a.direction) + (a.path.empty() ? "" : " " + Quoted(a.path));
        case Kind::Wait:
            return "wait " + Number(a.seconds);
        case Kind::ExpectText:
            return "expect text " + Quoted(a.path) + (a.contains ? " contains " : " ") + Quoted(a.text) + within;
        case Kind::ExpectPage:
            return "expect page " + Quoted(a.path) + " " + std::to_string(a.page) + within;
        case Kind::ExpectActive:
            return "expect active " + Quoted(a.path) + (a.active ? " true" : " false") + within;
        case Kind::Screenshot:
            return "screenshot " + Quoted(a.text);
        default:
            return std::nullopt;
    }
}

bool Same(const UiScriptAction& a, const UiScriptAction& b) {
    return a.kind == b.kind && a.path == b.path && a.text == b.text && a.cancel == b.cancel && a.key == b.key &&
           a.direction == b.direction && a.seconds == b.seconds && a.page == b.page && a.active == b.active &&
           a.contains == b.contains;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    std::vector<UiScriptAction> actions;
    try {
        actions = companion::UiScriptParser::Parse(script);
    } catch (const companion::UiScriptError& error) {
        if (error.Line() < 1) std::abort();
        return 0;
    }

    int lines = 1;
    for (const char c : script) lines += c == '\n' ? 1 : 0;
    int previous = 0;
    for (const auto& action : actions) {
        if (action.line <= previous || action.line > lines) std::abort();
        previous = action.line;
        const bool needsPath = action.kind != Kind::Key && action.kind != Kind::Wait &&
                               action.kind != Kind::Screenshot && action.kind != Kind::Swipe;
        if (needsPath && action.path.empty()) std::abort();
        if (action.kind == Kind::Key && action.key == companion::KeyCode::None) std::abort();
        if (action.kind == Kind::Screenshot && action.text.empty()) std::abort();
        if (!(action.seconds >= 0.0 && action.seconds <= 3600.0) || action.page < 0) std::abort();

        const auto line = Line(action);
        if (!line) continue;
        std::vector<UiScriptAction> again;
        try {
            again = companion::UiScriptParser::Parse(*line);
        } catch (const companion::UiScriptError&) {
            std::abort();
        }
        if (again.size() != 1 || !Same(again.front(), action)) std::abort();
    }
    return 0;
}
