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

const std::vector<SceneAvatar>& WizardSceneData::AvatarModels() {
    static const std::vector<SceneAvatar> models{
        // The two women share flite's one female voice: Emma a little higher and quicker than Ava.
        // cmu_us_rms keeps its own pitch; Brian's Scottish awb is brought down towards a baritone.
        {"Ava", "en-US-AvaNeural", {"cmu_us_slt", 172.0f, 1.0f}, {"f2", "whisperf"}},
        {"Andrew", "en-US-AndrewNeural", {"cmu_us_rms", 0.0f, 1.0f}, {"m3", "whisper"}},
        {"Emma", "en-US-EmmaNeural", {"cmu_us_slt", 205.0f, 0.92f}, {"f4", "whisperf"}},
        {"Brian", "en-US-BrianNeural", {"cmu_us_awb", 112.0f, 1.04f}, {"m1", "whisper"}},
    };
    return models;
}

}  // namespace companion
