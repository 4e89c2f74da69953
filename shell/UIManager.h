#pragma once
// Fills the speech option lists when it is first enabled: the three translation-language lists
// get the names of TranslationLanguages in value order (fr_French, es_Spanish and de_German
// selected), and the four prosody lists get the synthesizer's pitch, range, rate and volume
// options (pitch "high" and rate "medium" selected, range and volume their first option). Nothing
// reads the selections: speech synthesis does not take its prosody from them.
//
// Threads: main thread only.

#include <array>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/SceneRef.h"

namespace companion {

class Dropdown;

class UIManager : public Component {
public:
    enum class TranslationLanguages : int {
        ar_Arabic = 0,
        zh_Chinese_Mandarin = 1,
        nl_Dutch = 2,
        en_English = 3,
        fr_French = 4,
        de_German = 5,
        it_Italian = 6,
        ja_Japanese = 7,
        ko_Korean = 8,
        pt_Portuguese_Brazilian = 9,
        ru_Russian = 10,
        es_Spanish = 11,
        sv_Swedish = 12,
        tlh_Klingon = 13,
    };
    // The names in value order.
    static constexpr std::array<std::string_view, 14> TranslationLanguagesNames{
        "ar_Arabic",  "zh_Chinese_Mandarin", "nl_Dutch",    "en_English", "fr_French",
        "de_German",  "it_Italian",          "ja_Japanese", "ko_Korean",  "pt_Portuguese_Brazilian",
        "ru_Russian", "es_Spanish",          "sv_Swedish",  "tlh_Klingon"};

    // Scene references.
    SceneRef<Dropdown> LanguageList1;
    SceneRef<Dropdown> LanguageList2;
    SceneRef<Dropdown> LanguageList3;
    SceneRef<Dropdown> SpeachPitchList;
    SceneRef<Dropdown> SpeachRangeList;
    SceneRef<Dropdown> SpeachRanteList;
    SceneRef<Dropdown> SpeachVolumeList;

protected:
    void OnEnable() override;

private:
    void FillOptionLists();

    bool filled_ = false;
};

}  // namespace companion
