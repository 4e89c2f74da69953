/*
 * Keeps the English, Spanish and Romanian feeling lists in step, so that one number means the same
 * feeling in each language. The names are compared with fixed texts, and ToResponseFeeling is
 * checked to carry the number over unchanged. The number matters beyond the lists because
 * OpenAiResponse writes it to JSON in place of the name.
 */
#include "conversation/ResponseFeeling.h"

#include <gtest/gtest.h>

#include <string>

#include "conversation/OpenAiResponse.h"

namespace companion {
namespace {

// Puts a comma after each name, the last one included, which is why the expected texts end in a
// comma.
template <class Feeling>
std::string JoinNames() {
    std::string joined;
    for (const auto name : FeelingNames<Feeling>()) {
        joined += std::string(name) + ",";
    }
    return joined;
}

TEST(ResponseFeelingTest, NameListsAreInAscendingNumberOrder) {
    EXPECT_EQ(JoinNames<ResponseFeeling>(),
              "Happy,Upset,Greetings,Excited,Surprised,Bored,LOL,Shy,Flirty,Confident,Explaining,Neutral,Dance,");
    EXPECT_EQ(JoinNames<ResponseFeeling_Sp>(),
              "Feliz,Decepcionado,Saludos,Entusiasmado,Sorprendido,Aburrido,JAJAJA,"
              "Tímido,coqueta,Seguro,explicando,Neutral,Bailar,");
    EXPECT_EQ(JoinNames<ResponseFeeling_Ro>(),
              "Fericit,Supărat,Salutari,Excitat,Uimit,Plictisit,LOL,Timid,Flirt,Încrezător,explicând,Neutru,Dans,");
}

TEST(ResponseFeelingTest, EnumeratorsMatchTheirNames) {
    // Spot-checks the enumerators against the tables, accents included, so that a name and its
    // number cannot drift apart.
    EXPECT_EQ(FeelingName(ResponseFeeling::Neutral), "Neutral");
    EXPECT_EQ(FeelingName(ResponseFeeling::Dance), "Dance");
    EXPECT_EQ(FeelingName(ResponseFeeling_Sp::Tímido), "Tímido");
    EXPECT_EQ(FeelingName(ResponseFeeling_Sp::coqueta), "coqueta");
    EXPECT_EQ(FeelingName(ResponseFeeling_Ro::Supărat), "Supărat");
    EXPECT_EQ(FeelingName(ResponseFeeling_Ro::explicând), "explicând");
    // The thirteen names take the numbers 0 to 12, so 13 is the first value past the end; it and
    // -1 give an empty name.
    EXPECT_EQ(FeelingName(static_cast<ResponseFeeling>(13)), "");
    EXPECT_EQ(FeelingName(static_cast<ResponseFeeling_Ro>(-1)), "");
}

TEST(ResponseFeelingTest, ConvertsByNumber) {
    // Încrezător is the tenth Romanian name and Confident the tenth English one, so both have the
    // number 9.
    EXPECT_EQ(ToResponseFeeling(ResponseFeeling_Ro::Încrezător), ResponseFeeling::Confident);
    EXPECT_EQ(static_cast<int>(ToResponseFeeling(ResponseFeeling_Ro::Încrezător)), 9);
    EXPECT_EQ(ToResponseFeeling(ResponseFeeling_Sp::JAJAJA), ResponseFeeling::LOL);
    EXPECT_EQ(static_cast<int>(ToResponseFeeling(ResponseFeeling_Sp::JAJAJA)), 6);
    // Runs up to ResponseFeelingCount instead of a fixed 13, so a feeling added to the lists is
    // covered as well.
    for (int number = 0; number < static_cast<int>(ResponseFeelingCount); ++number) {
        EXPECT_EQ(static_cast<int>(ToResponseFeeling(static_cast<ResponseFeeling_Sp>(number))), number);
        EXPECT_EQ(static_cast<int>(ToResponseFeeling(static_cast<ResponseFeeling_Ro>(number))), number);
    }
}

TEST(ResponseFeelingTest, SharedNamesHaveTheSameNumber) {
    // An English enumerator serves as index into the Spanish table, which works only while both
    // lists share one order.
    EXPECT_EQ(ResponseFeeling_SpNames[static_cast<int>(ResponseFeeling::Neutral)], "Neutral");
    EXPECT_EQ(static_cast<int>(ResponseFeeling_Sp::Neutral), static_cast<int>(ResponseFeeling::Neutral));
    EXPECT_EQ(ResponseFeeling_RoNames[static_cast<int>(ResponseFeeling::LOL)], "LOL");
    EXPECT_EQ(static_cast<int>(ResponseFeeling_Ro::LOL), static_cast<int>(ResponseFeeling::LOL));
}

TEST(ResponseFeelingTest, OpenAiResponseDefaultsToNeutralAndTravelsAsANumber) {
    const OpenAiResponse none;
    EXPECT_EQ(none.responseContent, "");
    EXPECT_EQ(none.responseFeeling, ResponseFeeling::Neutral);
    // Moving an enumerator would change what a 9 in already written text means.
    EXPECT_EQ(Json::Write(OpenAiResponse{"Hi", ResponseFeeling::Confident}),
              R"({"responseContent":"Hi","responseFeeling":9})");
    // A missing feeling reads as Neutral, number 11, and not as number 0, which would be Happy.
    EXPECT_EQ(Json::Read<OpenAiResponse>(R"({"responseContent":"x"})").responseFeeling, ResponseFeeling::Neutral);
}

}  // namespace
}  // namespace companion
