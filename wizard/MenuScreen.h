#pragma once
// MenuScreen: the base of every page of the setup wizard. It fixes what the wizard's controller asks
// of a page (fill it from the profile, tell whether its input is complete, write the input into the
// profile, relabel it for a newly picked language) and holds what all pages share: a title and a
// subtitle in the three languages, and the highlight that pulses the subtitle red when Next finds
// the page incomplete.
//
// The subtitle's colour and size are captured when the page is first shown (Awake) and restored
// each time it is shown again (OnEnable), so a highlight cut short by hiding the page leaves no
// trace. Highlight routines run in scaled game time and stop when the page is hidden.
//
// Threads: main thread only.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneRef.h"
#include "platform/engine/ui/Color.h"

namespace companion {

class RichTextLabel;
struct PlayerBotConfiguration;

class MenuScreen : public Component {
public:
    // The red the subtitle turns while highlighted (#C0392B).
    static constexpr Color HighlightColor{192.0f / 255.0f, 57.0f / 255.0f, 43.0f / 255.0f, 1.0f};
    static constexpr double HighlightDuration = 2.0;
    static constexpr double HighlightStep = 0.2;
    static constexpr float HighlightScale = 1.1f;

    SceneRef<RichTextLabel> TitleMessage;
    SceneRef<RichTextLabel> UnderTittleMessage;

    virtual bool IsScreenReady();
    // Starts a colour and a size pulse on the subtitle; pulses already running go on.
    virtual void HighlightMissingItemsInMenu();
    // False, with the profile untouched, when the page's input is not complete.
    virtual bool SaveScreenConfiguration(PlayerBotConfiguration& playerBotConfiguration);
    virtual void LocalizeScreen(const std::string& language);
    virtual bool SetupScreen(PlayerBotConfiguration& playerBotConfiguration);

    Color InitialSubtitleColor() const { return UnderTitleInitialColor; }
    float InitialSubtitleSize() const { return UnderTitleInitialSize; }

protected:
    void Awake() override;
    // The shown hook; overrides call the base first.
    void OnEnable() override;

    virtual void LocalizeMenu(const std::string& language);
    // Fills the six text fields; pages give an empty title pair when they have no title.
    void SetTexts(std::string title, std::string titleRo, std::string titleEs, std::string underTitle,
                  std::string underTitleRo, std::string underTitleEs);

    std::string _underTitleText;
    std::string _underTitleText_Ro;
    std::string _underTitleText_Es;
    std::string _titleText;
    std::string _titleText_Ro;
    std::string _titleText_Es;

private:
    Routine ChangeColor();
    Routine Scale(float scaleValue, double duration);

    Color UnderTitleInitialColor;
    float UnderTitleInitialSize = 0.0f;
};

}  // namespace companion
