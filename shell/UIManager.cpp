/*
 * Fills the language and prosody lists on the first enable and gives each its starting selection,
 * passing over lists the scene leaves unset.
 */
#include "shell/UIManager.h"

#include <string>
#include <vector>

#include "platform/engine/ui/Dropdown.h"
#include "speech/TextToSpeech.h"

namespace companion {
namespace {

void Fill(Dropdown* list, const std::vector<std::string>& options, int selected) {
    if (list == nullptr) return;
    list->AddOptions(options);
    // Set after the options are added, because the index refers to them.
    list->SetValue(selected);
}

}  // namespace

void UIManager::OnEnable() {
    // Fill does not clear a list first, so the flag keeps a later enable from adding the options
    // again.
    if (filled_) return;
    filled_ = true;
    FillOptionLists();
}

void UIManager::FillOptionLists() {
    const std::vector<std::string> languages(TranslationLanguagesNames.begin(), TranslationLanguagesNames.end());
    // The enum value serves as the list index because the names stand in value order: fr_French is
    // 4, the fifth name.
    Fill(LanguageList1, languages, static_cast<int>(TranslationLanguages::fr_French));
    Fill(LanguageList2, languages, static_cast<int>(TranslationLanguages::es_Spanish));
    Fill(LanguageList3, languages, static_cast<int>(TranslationLanguages::de_German));
    Fill(SpeachPitchList, TextToSpeech::_pitches, 4);
    Fill(SpeachRangeList, TextToSpeech::_ranges, 0);
    Fill(SpeachRanteList, TextToSpeech::_rates, 3);
    Fill(SpeachVolumeList, TextToSpeech::_volumes, 0);
}

}  // namespace companion
