/*
 * The first enabling runs FillOptionLists, which passes each list its options and a preselected
 * index through Fill.
 */
#include "shell/UIManager.h"

#include <string>
#include <vector>

#include "platform/engine/ui/Dropdown.h"
#include "speech/TextToSpeech.h"

namespace companion {
namespace {

void Fill(Dropdown* list, const std::vector<std::string>& options, int selected) {
    // A missing list is skipped alone; the remaining ones still get filled.
    if (list == nullptr) return;
    list->AddOptions(options);
    list->SetValue(selected);
}

}  // namespace

void UIManager::OnEnable() {
    if (filled_) return;
    filled_ = true;
    FillOptionLists();
}

void UIManager::FillOptionLists() {
    const std::vector<std::string> languages(TranslationLanguagesNames.begin(), TranslationLanguagesNames.end());
    // The enum value serves as the index: fr_French is 4 and selects the fifth name, so both
    // orders must match.
    Fill(LanguageList1.Get(), languages, static_cast<int>(TranslationLanguages::fr_French));
    Fill(LanguageList2.Get(), languages, static_cast<int>(TranslationLanguages::es_Spanish));
    Fill(LanguageList3.Get(), languages, static_cast<int>(TranslationLanguages::de_German));
    // The literal indexes here and below are positions in TextToSpeech's tables; reordering a
    // table changes its preselection.
    Fill(SpeachPitchList.Get(), TextToSpeech::_pitches, 4);
    Fill(SpeachRangeList.Get(), TextToSpeech::_ranges, 0);
    Fill(SpeachRanteList.Get(), TextToSpeech::_rates, 3);
    Fill(SpeachVolumeList.Get(), TextToSpeech::_volumes, 0);
}

}  // namespace companion
