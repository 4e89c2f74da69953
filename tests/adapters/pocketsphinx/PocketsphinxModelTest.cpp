/*
 * Checks how a language code becomes the three model paths under the model root, and which error
 * text each kind of unusable code produces. These tests read the installed English model.
 */
#include "adapters/pocketsphinx/PocketsphinxModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/pocketsphinx/PocketsphinxError.h"
#include "adapters/pocketsphinx/PocketsphinxOptions.h"

namespace companion {
namespace {

const std::filesystem::path kRoot = PocketsphinxOptions{}.ModelRoot;

TEST(PocketsphinxModelTest, FindsDebiansEnglishModelWhateverTheCase) {
    // Each spelling must resolve to the same lower-case folder, because path comparison is
    // case-sensitive here.
    for (const char* code : {"en-us", "en-US", "EN-US"}) {
        const auto model = PocketsphinxModel::ForLanguage(kRoot, code);
        EXPECT_EQ(model.AcousticModel, kRoot / "en-us" / "en-us") << code;
        EXPECT_EQ(model.LanguageModel, kRoot / "en-us" / "en-us.lm.bin") << code;
        EXPECT_EQ(model.Dictionary, kRoot / "en-us" / "cmudict-en-us.dict") << code;
    }
}

TEST(PocketsphinxModelTest, RefusesLanguagesWithoutAModelAndTextsThatAreNoCode) {
    struct Row {
        std::string language;
        std::string message;
    };
    // A well-formed code without a model is quoted as given, while the folder searched is lower
    // case: 'es-ES' is looked for in es-es. Malformed codes get a fixed message that does not
    // repeat the input.
    const std::vector<Row> table = {
        {"es-ES",
         "No pocketsphinx model is installed for the language 'es-ES' (looked in " + (kRoot / "es-es").string() + ")."},
        {"ro-RO",
         "No pocketsphinx model is installed for the language 'ro-RO' (looked in " + (kRoot / "ro-ro").string() + ")."},
        {"../en-us", "The recognition language is not a language code."},
        {"en/us", "The recognition language is not a language code."},
        {"en--us", "The recognition language is not a language code."},
        {"-en", "The recognition language is not a language code."},
        {"", "The recognition language is not a language code."},
        {"en us", "The recognition language is not a language code."},
        {std::string("en\0us", 5), "The recognition language is not a language code."},
    };
    // The std::string field matters for the row with an embedded NUL: its explicit length of 5
    // keeps the bytes after the NUL, which a C string would drop.
    for (const auto& row : table) {
        try {
            PocketsphinxModel::ForLanguage(kRoot, row.language);
            // ADD_FAILURE lets the loop go on, so one accepted code does not hide the other rows.
            ADD_FAILURE() << "no error for '" << row.language << "'";
        } catch (const PocketsphinxError& error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
    // An English model that lacks one of its files is no model.
    EXPECT_THROW(PocketsphinxModel::ForLanguage(std::filesystem::temp_directory_path(), "en-us"), PocketsphinxError);
}

}  // namespace
}  // namespace companion
