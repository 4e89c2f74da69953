/*
 * Plays the parsed actions against a live scene in their order, using the frame callback to move
 * the scene on. Do hands an action to a widget or to the input state and, for clicks, presses,
 * releases, typing, keys and swipes, then runs a frame so that the scene can react before the next
 * action. An expect reads the scene's value as text, compares it and sends a JSON line to the
 * sink; a mismatch is counted and the run goes on, whereas a missing object or widget ends it with
 * UiScriptError. PersonLine turns such a JSON line into a sentence.
 */
#include "headless/UiScriptRunner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include "headless/UiScriptError.h"
#include "platform/engine/Input.h"
#include "platform/engine/ObjectPath.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/PointerEventRelay.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/RichTextLabel.h"
#include "platform/log/Log.h"
#include "platform/services/ApplicationService.h"

namespace companion {
namespace {

using Action = UiScriptAction;

// A swipe: a finger moves this far, in pixels of the screen, over this many frames.
constexpr float kSwipeLength = 400.0f;
constexpr int kSwipeFrames = 6;
// Frames a wait may take per second of game time before game time is taken to have stopped.
constexpr double kFramesPerWaitSecond = 1000.0;
// Begin, move and end of a swipe have to name the same finger to form one touch.
constexpr int kTouchFinger = 0;

// The pointer's place on an object: the centre of its rectangle, or of the screen without one.
Vector2 PointOn(const SceneObject* object, const Screen& screen) {
    // An object without a RectTransform also falls through to the centre of the screen. A
    // rectangle at (100, 50), 200 wide and 40 high, gives (200, 70).
    if (object != nullptr) {
        if (const auto* rect = object->GetComponent<RectTransform>()) {
            return {rect->rect.x + rect->rect.width / 2.0f, rect->rect.y + rect->rect.height / 2.0f};
        }
    }
    return {static_cast<float>(screen.Width()) / 2.0f, static_cast<float>(screen.Height()) / 2.0f};
}

PointerEventData PointerOn(const SceneObject& object, const Screen& screen) {
    PointerEventData data;
    data.position = PointOn(&object, screen);
    return data;
}

// Whether the value seen is the one expected: the same, or for `contains` holding it.
bool Matches(const UiScriptAction& action, const std::string& expected, const std::string& actual) {
    // An empty expected text with `contains` matches whatever is shown, since find returns 0 for
    // it. Expects other than text leave `contains` false and compare the whole value.
    return action.contains ? actual.find(expected) != std::string::npos : actual == expected;
}

// The next UTF-8 sequence from `at`, so that typing never splits a character.
std::size_t CharacterLength(const std::string& text, std::size_t at) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the first test as
    // ASCII; the cast prevents that.
    const auto lead = static_cast<unsigned char>(text[at]);
    // The high bits of the first byte give the length: 0xC3 shifted by 5 is 0x6, so two bytes;
    // 0xE2 shifted by 4 is 0xE, so three. A byte that cannot lead a sequence counts as one, so the
    // caller still moves on.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 1;
    // A sequence cut off at the end of the text is shortened to what is there. With `at` inside
    // the text the result is at least 1, which the typing loop needs to end.
    return std::min(length, text.size() - at);
}

}  // namespace

// The application may be null; screenshots are then reported as not available.
UiScriptRunner::UiScriptRunner(Scene& scene, FrameStep frame, ApplicationService* application, LineSink lines)
    : scene_(scene), frame_(std::move(frame)), application_(application), lines_(std::move(lines)) {}

// An exception from an action passes through, so the counts gathered so far are not returned, but
// the lines already sent to the sink remain.
UiScriptRunner::Result UiScriptRunner::Run(const std::vector<UiScriptAction>& actions) {
    Result result;
    // The scene as it stands after its first frame: before it nothing has woken, so a first expect
    // would check a scene that has not started (a loading screen not shown yet reads as gone).
    frame_();
    for (const UiScriptAction& action : actions) Do(action, result);
    return result;
}

// The path is looked up anew at each call, so an object that an earlier action brought about is
// found. No object is remembered from one action to the next.
SceneObject& UiScriptRunner::Find(const UiScriptAction& action) const {
    SceneObject* object = FindObjectByPath(scene_, action.path);
    if (object == nullptr) throw UiScriptError(action.line, "no object at path \"" + action.path + "\"");
    return *object;
}

// A case that ends with break gets the frame at the bottom; one that returns does not.
void UiScriptRunner::Do(const UiScriptAction& action, Result& result) {
    switch (action.kind) {
        case Action::Kind::Click: {
            SceneObject& object = Find(action);
            // The button comes first: an object with both a button and a relay gets Click, and its
            // relay hears nothing from here.
            if (auto* button = object.GetComponent<Button>()) {
                button->Click();
            } else if (auto* relay = object.GetComponent<PointerEventRelay>()) {
                relay->Raise(PointerEventType::PointerClick, PointerOn(object, scene_.GetScreen()));
            } else {
                throw UiScriptError(action.line, "\"" + action.path + "\" has no button to click");
            }
            break;
        }
        case Action::Kind::Press:
        case Action::Kind::Release: {
            SceneObject& object = Find(action);
            auto* relay = object.GetComponent<PointerEventRelay>();
            // A button alone is not enough here, unlike for a click.
            if (relay == nullptr)
                throw UiScriptError(action.line, "\"" + action.path + "\" takes no presses (no pointer relay)");
            relay->Raise(
                action.kind == Action::Kind::Press ? PointerEventType::PointerDown : PointerEventType::PointerUp,
                PointerOn(object, scene_.GetScreen()));
            break;
        }
        case Action::Kind::Type: {
            auto* field = Find(action).GetComponent<InputField>();
            if (field == nullptr) throw UiScriptError(action.line, "\"" + action.path + "\" has no input field");
            // A keyboard left open by an earlier line goes on with the same edit.
            if (!field->IsKeyboardVisible()) {
                // Opening the keyboard gets a frame of its own before the first character arrives.
                field->SetKeyboardStatus(KeyboardStatus::Visible);
                frame_();
            }
            // One value change per character typed, as a keyboard reports them.
            for (std::size_t at = 0; at < action.text.size();) {
                // For "aé" this gives two calls, one with a single byte and one with two.
                const std::size_t length = CharacterLength(action.text, at);
                field->AppendTextFromUser(std::string_view(action.text).substr(at, length));
                at += length;
            }
            // Kept open, the keyboard is still visible at the next `type` of this field, which
            // then skips the opening and continues the edit.
            if (!action.keepOpen)
                field->SetKeyboardStatus(action.cancel ? KeyboardStatus::Canceled : KeyboardStatus::Done);
            break;
        }
        case Action::Kind::Key:
            // The frame between press and release lets the scene see the key held. The release is
            // seen in the frame at the end of Do.
            scene_.GetInput().PressKey(action.key);
            frame_();
            scene_.GetInput().ReleaseKey(action.key);
            break;
        case Action::Kind::Swipe:
            // Runs its own frames while the finger moves; the frame after the break is the one
            // that sees it lifted.
            Swipe(action);
            break;
        case Action::Kind::Wait:
            Wait(action);
            return;  // the wait ran its own frames
        case Action::Kind::ExpectText:
        case Action::Kind::ExpectPage:
        case Action::Kind::ExpectActive:
        case Action::Kind::ExpectAboveKeyboard:
            // No frame follows, so expects in a row that need no waiting look at the same state of
            // the scene.
            Expect(action, result);
            return;
        case Action::Kind::Screenshot: {
            const ScreenshotResult taken =
                application_ != nullptr ? application_->TakeScreenshot(action.text) : ScreenshotResult::NotAvailable;
            const char* said = taken == ScreenshotResult::Saved          ? "saved"
                               : taken == ScreenshotResult::NotAvailable ? "not available"
                                                                         : "failed";
            const std::string note =
                "ui-script line " + std::to_string(action.line) + ": screenshot " + action.text + ": " + said;
            // A failed screenshot is logged as a warning and leaves the result untouched, so it
            // does not count as a failed expect.
            if (taken == ScreenshotResult::Failed) {
                Log::Warning(note);
            } else {
                Log::Info(note);
            }
            return;
        }
    }
    frame_();
}

// Returns text for all kinds so that one comparison serves them. The spelling must agree with how
// Expect writes the expected value: a decimal number, or true and false.
std::string UiScriptRunner::Actual(const UiScriptAction& action) const {
    SceneObject& object = Find(action);
    switch (action.kind) {
        case Action::Kind::ExpectText:
            if (const auto* label = object.GetComponent<RichTextLabel>()) return label->text;
            if (const auto* field = object.GetComponent<InputField>()) return field->text;
            throw UiScriptError(action.line, "\"" + action.path + "\" has no label or input field");
        case Action::Kind::ExpectPage: {
            // The page shown is the first active child; pages count from 1.
            int index = 0;
            for (const SceneObject* page : object.Children()) {
                // A destroyed child takes no number, while an inactive one does: destroyed,
                // inactive, active gives page 2.
                if (page->IsDestroyed()) continue;
                ++index;
                if (page->ActiveSelf()) return std::to_string(index);
            }
            return "0";
        }
        case Action::Kind::ExpectAboveKeyboard: {
            // Wholly above the keyboard's area, whether or not the keyboard is open just now; the
            // rectangle is the one of the last layout pass, as drawn.
            const auto* rect = object.GetComponent<RectTransform>();
            if (rect == nullptr) throw UiScriptError(action.line, "\"" + action.path + "\" has no rectangle");
            // The screen's origin is at the lower left, so y is the lower edge. If that edge is at
            // or over the keyboard's top, the whole rectangle is; touching counts as above.
            return rect->rect.y >= scene_.GetScreen().OnScreenKeyboardArea().YMax() ? "true" : "false";
        }
        // Serves ExpectActive. It asks for the whole hierarchy, so an active object under an
        // inactive parent reads as false.
        default:
            return object.ActiveInHierarchy() ? "true" : "false";
    }
}

void UiScriptRunner::Expect(const UiScriptAction& action, Result& result) {
    const char* what = action.kind == Action::Kind::ExpectText            ? "text"
                       : action.kind == Action::Kind::ExpectPage          ? "page"
                       : action.kind == Action::Kind::ExpectAboveKeyboard ? "above-keyboard"
                                                                          : "active";
    const std::string expected = action.kind == Action::Kind::ExpectText   ? action.text
                                 : action.kind == Action::Kind::ExpectPage ? std::to_string(action.page)
                                                                           : (action.active ? "true" : "false");
    // A waiting expect runs frames until the value shows or its game time is up; the path may name
    // an object that is only made meanwhile.
    const double until = scene_.GetTime().GameTime() + action.seconds;
    // Ends the loop if game time stands still. `within 0.5` allows 510 frames; the extra 10 leave
    // some room when the time is very short.
    const long long limit = static_cast<long long>(std::ceil(action.seconds * kFramesPerWaitSecond)) + 10;
    std::string actual;
    for (long long frames = 0;; ++frames) {
        // Taken before the look, so the value is checked once more after the time has run out and
        // a value that appears in the last frame still counts.
        const bool waiting = action.seconds > 0.0 && scene_.GetTime().GameTime() < until;
        // Only a waiting expect puts up with a missing object, and if it is still missing at the
        // end the actual value is reported as empty. Without a wait the other branch is taken,
        // where Find throws.
        if (action.seconds > 0.0 && FindObjectByPath(scene_, action.path) == nullptr) {
            actual.clear();
            if (!waiting) break;
        } else {
            // An object that exists but lacks the needed widget throws at once, even with time
            // left.
            actual = Actual(action);
            if (Matches(action, expected, actual) || !waiting) break;
        }
        if (frames >= limit) throw UiScriptError(action.line, "game time does not advance (is the time scale 0?)");
        frame_();
    }
    Report(action, what, expected, actual, result);
}

void UiScriptRunner::Swipe(const UiScriptAction& action) {
    // The null pointer makes PointOn choose the centre of the screen.
    const SceneObject* object = action.path.empty() ? nullptr : &Find(action);
    Input& input = scene_.GetInput();
    const Vector2 from = PointOn(object, scene_.GetScreen());
    Vector2 step{0.0f, 0.0f};
    // About 66.7 pixels a frame. Leftwards from x = 500 the finger is near 433.3 after the first
    // move and at 100 after the sixth.
    const float each = kSwipeLength / kSwipeFrames;
    switch (action.direction) {
        case Action::Direction::Left:
            step.x = -each;
            break;
        case Action::Direction::Right:
            step.x = each;
            break;
        case Action::Direction::Up:
            step.y = each;
            break;  // screen origin is lower-left
        case Action::Direction::Down:
            step.y = -each;
            break;
    }
    // Touch and mouse are driven together with the same positions. The frame before the first move
    // lets the scene see the press at the starting point.
    input.BeginTouch(kTouchFinger, from);
    input.PressMouseButton(MouseButton::Primary);
    input.MoveMouse(from);
    frame_();
    Vector2 at = from;
    for (int i = 0; i < kSwipeFrames; ++i) {
        at = {at.x + step.x, at.y + step.y};
        input.MoveTouch(kTouchFinger, at);
        input.MoveMouse(at);
        frame_();
    }
    input.EndTouch(kTouchFinger, at);
    input.ReleaseMouseButton(MouseButton::Primary);
}

// Whole frames run until the target is reached, so the wait may overshoot by part of a frame: one
// second at 0.3 seconds a frame takes four frames.
void UiScriptRunner::Wait(const UiScriptAction& action) {
    const double until = scene_.GetTime().GameTime() + action.seconds;
    const long long limit = static_cast<long long>(std::ceil(action.seconds * kFramesPerWaitSecond)) + 10;
    for (long long frames = 0; scene_.GetTime().GameTime() < until; ++frames) {
        if (frames >= limit) throw UiScriptError(action.line, "game time does not advance (is the time scale 0?)");
        frame_();
    }
}

std::string UiScriptRunner::PersonLine(const std::string& jsonLine) {
    // The last argument turns parse exceptions off and gives a discarded value instead, so a line
    // that is not a JSON object is returned unchanged.
    const auto line = nlohmann::json::parse(jsonLine, nullptr, false);
    if (line.is_discarded() || !line.is_object()) return jsonLine;
    // Absent fields take the defaults given here; a line without "pass" therefore reads as failed.
    const bool pass = line.value("pass", false);
    std::string text = "ui-script line " + std::to_string(line.value("line", 0)) + ": " +
                       line.value("expect", std::string()) + " of " + line.value("path", std::string()) + " is \"" +
                       line.value("actual", std::string()) + "\": ";
    if (pass) return text + "passed";
    // Report writes "match" only for a contains comparison, so its absence means the whole text
    // was expected.
    const bool contains = line.value("match", std::string()) == "contains";
    return text + "FAILED (expected " + (contains ? "it to contain " : "") + "\"" +
           line.value("expected", std::string()) + "\")";
}

void UiScriptRunner::Report(const UiScriptAction& action, const char* what, const std::string& expected,
                            const std::string& actual, Result& result) {
    const bool pass = Matches(action, expected, actual);
    ++result.expects;
    if (!pass) ++result.failed;
    // The ordered variant writes the fields in the order they are set here, where plain json would
    // sort them by name. PersonLine reads these names back, so both must change together.
    nlohmann::ordered_json line;
    line["line"] = action.line;
    line["expect"] = what;
    line["path"] = action.path;
    if (action.contains) line["match"] = "contains";
    line["expected"] = expected;
    line["actual"] = actual;
    line["pass"] = pass;
    // Replacement characters for bytes that are not UTF-8, so a label's text never breaks the line.
    lines_(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace companion
