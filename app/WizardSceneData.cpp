/*
 * Holds the wizard's option lists, avatar models and their looks as function-local statics. Each
 * is built on the first call of its getter and then shared, so the returned references stay valid
 * until the program's static objects are destroyed. BuildWizard copies the option lists into its
 * pages and makes one character from each avatar model.
 */
#include "app/WizardSceneData.h"

namespace companion {

const WizardOptionSet& WizardSceneData::LanguageOptions() {
    // A pick is reported by its label, which is taken as a language name: every language shows the
    // three names as they are.
    static const WizardOptionSet set{
        {"English", "Română", "Español"},
        {"English", "Română", "Español"},
        {"English", "Română", "Español"},
    };
    return set;
}

const WizardOptionSet& WizardSceneData::Pronouns() {
    static const WizardOptionSet set{
        {"she", "he", "they"},
        {"ea", "el", "ei"},
        {"ella", "él", "elle"},
    };
    return set;
}

// The three lists are matched by position, so an entry must be added, moved or removed in all of
// them together. Index 4, for example, is "Optimistic", "Optimist" and "Optimista"; each list has
// 14 entries.
const WizardOptionSet& WizardSceneData::Traits() {
    static const WizardOptionSet set{
        {"Funny", "Kind", "Curious", "Calm", "Optimistic", "Caring", "Witty", "Adventurous", "Creative", "Honest",
         "Patient", "Energetic", "Loyal", "Thoughtful"},
        {"Amuzant", "Amabil", "Curios", "Calm", "Optimist", "Grijuliu", "Spiritual", "Aventuros", "Creativ", "Sincer",
         "Răbdător", "Energic", "Loial", "Atent"},
        {"Divertido", "Amable", "Curioso", "Tranquilo", "Optimista", "Cariñoso", "Ingenioso", "Aventurero", "Creativo",
         "Honesto", "Paciente", "Enérgico", "Leal", "Reflexivo"},
    };
    return set;
}

const WizardOptionSet& WizardSceneData::Relationships() {
    static const WizardOptionSet set{
        {"friend", "best friend", "partner", "mentor", "sibling", "colleague"},
        {"prieten", "cel mai bun prieten", "partener", "mentor", "frate", "coleg"},
        {"amigo", "mejor amigo", "pareja", "mentor", "hermano", "colega"},
    };
    return set;
}

namespace {

// Takes channels from 0 to 255 and gives an opaque colour. The float divisor avoids integer
// division: Rgb(142, 68, 173) becomes about 0.557, 0.267, 0.678, where whole numbers would give 0.
constexpr Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// skin, eyes, lips, hair, style, top, bottom, skirt, glasses
CharacterAppearance::Look AvaLook() {
    return {Rgb(241, 200, 170),
            Rgb(92, 60, 40),
            Rgb(200, 90, 100),
            Rgb(74, 44, 28),
            "long",
            Rgb(142, 68, 173),
            Rgb(91, 44, 111),
            true,
            false};
}
CharacterAppearance::Look AndrewLook() {
    // Same field order as AvaLook, three values to a row here, so the style is the fifth value,
    // between hair and top.
    return {Rgb(205, 150, 110), Rgb(60, 40, 25), Rgb(165, 95, 85),
            Rgb(30, 24, 20),    "short",         Rgb(41, 128, 185),
            Rgb(52, 60, 70),    false,           false};
}
CharacterAppearance::Look EmmaLook() {
    return {Rgb(250, 214, 190),
            Rgb(60, 110, 150),
            Rgb(215, 100, 115),
            Rgb(226, 184, 84),
            "ponytail",
            Rgb(22, 160, 133),
            Rgb(44, 62, 80),
            true,
            false};
}
CharacterAppearance::Look BrianLook() {
    return {Rgb(245, 205, 180),
            Rgb(70, 120, 80),
            Rgb(185, 105, 100),
            Rgb(190, 90, 40),
            "curly",
            Rgb(39, 174, 96),
            Rgb(70, 70, 90),
            false,
            true};
}

}  // namespace

// The order matters: BuildMenuCharacters creates the characters in it. The second value of each
// entry becomes the character's VoiceName and the fourth holds the flite voice with its tuning,
// where a pitch of 0.0f keeps the voice's own.
const std::vector<SceneAvatar>& WizardSceneData::AvatarModels() {
    static const std::vector<SceneAvatar> models{
        // The two women share flite's one female voice: Emma a little higher and quicker than Ava.
        // cmu_us_rms keeps its own pitch; Brian's Scottish awb is brought down towards a baritone.
        {"Ava", "en-US-AvaNeural", "nova", {"cmu_us_slt", 172.0f, 1.0f}, {"f2", "whisperf"}, AvaLook()},
        {"Andrew", "en-US-AndrewNeural", "onyx", {"cmu_us_rms", 0.0f, 1.0f}, {"m3", "whisper"}, AndrewLook()},
        {"Emma", "en-US-EmmaNeural", "shimmer", {"cmu_us_slt", 205.0f, 0.92f}, {"f4", "whisperf"}, EmmaLook()},
        {"Brian", "en-US-BrianNeural", "echo", {"cmu_us_awb", 112.0f, 1.04f}, {"m1", "whisper"}, BrianLook()},
    };
    return models;
}

}  // namespace companion
