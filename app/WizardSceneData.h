#pragma once
// The setup wizard's scene data: the options of its choice lists with their Romanian and Spanish
// labels (parallel arrays, English values first), the avatar models it offers with the voice each
// speaks with, and the colours of its options and highlight-free texts. Authored here as a scene
// would hold it; WizardWiring builds the wizard from it.
//
// Plain constant data; safe from any thread.

#include <string>
#include <vector>

#include "app/SceneAvatar.h"
#include "platform/engine/ui/Color.h"

namespace companion {

struct WizardOptionSet {
    std::vector<std::string> english;
    std::vector<std::string> romanian;
    std::vector<std::string> spanish;
};

class WizardSceneData {
public:
    static const WizardOptionSet& LanguageOptions();
    // English values name their option objects, so they hold no "/" (paths would split them).
    static const WizardOptionSet& Pronouns();
    static const WizardOptionSet& Traits();
    static const WizardOptionSet& Relationships();
    // The four avatar models, in the order the avatar page cycles through them; the same names as
    // the conversation scene's characters.
    static const std::vector<SceneAvatar>& AvatarModels();

    static constexpr int TraitsLimit = 5;

    // Options: a selected option is white on the accent blue, an unselected one dark on light grey.
    static constexpr Color SelectedTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Color DefaultTextColor{0.173f, 0.243f, 0.314f, 1.0f};
    static constexpr Color SelectedButtonColor{0.161f, 0.502f, 0.725f, 1.0f};
    static constexpr Color DefaultButtonColor{0.925f, 0.941f, 0.945f, 1.0f};
    // Texts of the pages (titles, subtitles, labels).
    static constexpr Color TextColor{0.173f, 0.243f, 0.314f, 1.0f};
    static constexpr Color ButtonColor{0.161f, 0.502f, 0.725f, 1.0f};
    static constexpr Color ButtonTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    // The accent keys while they are held (Next, the main screen's keys): a deeper blue.
    static constexpr Color PressedButtonColor{0.102f, 0.337f, 0.486f, 1.0f};
    // Small print (the delete warning, the celebrity disclaimer): a grey dark enough to read on the sky.
    static constexpr Color WarningColor{0.333f, 0.392f, 0.439f, 1.0f};
    // The links of the first page: a light key with accent text; the delete key in red.
    static constexpr Color LinkColor{0.925f, 0.941f, 0.945f, 1.0f};
    static constexpr Color DangerColor{0.753f, 0.224f, 0.169f, 1.0f};
    // The wizard's and the loading screen's backdrop (the sky, opaque) and the see-through mask.
    static constexpr Color BackdropColor{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Color SeeThroughColor{1.0f, 1.0f, 1.0f, 0.0f};
    // The name fields rest in the lower half of their page, where a phone's keyboard would cover
    // them, and rise this far (reference pixels) while it is open, to just under the subtitle.
    static constexpr int NameFieldLift = 420;
    // Degrees per second; negative turns clockwise.
    static constexpr float LoadingWheelSpeed = -270.0f;
    static constexpr float TitleFontSize = 72.0f;
    static constexpr float SubtitleFontSize = 48.0f;
    static constexpr float OptionFontSize = 44.0f;
    static constexpr float SmallFontSize = 32.0f;
};

}  // namespace companion
