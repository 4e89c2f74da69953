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
        {"Ava", "en-US-AvaNeural", "nova"},
        {"Andrew", "en-US-AndrewNeural", "onyx"},
        {"Emma", "en-US-EmmaNeural", "shimmer"},
        {"Brian", "en-US-BrianNeural", "echo"},
    };
    return models;
}

}  // namespace companion
