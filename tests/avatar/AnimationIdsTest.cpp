/*
 * Checks the lookup from animation ids to names, both on hand-picked samples and over the entry
 * tables of several enumerations. The samples go through the AnimationId type that can hold any of
 * them, while the template works on one enumeration at a time.
 */
#include "avatar/AnimationIds.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace companion {
namespace {

template <class E>
void ExpectAscendingAndNamed() {
    // Starts below zero so that an enumeration may begin with 0. The strict comparison also rules
    // out duplicate values.
    int previous = -1;
    for (const auto& entry : AnimationIdEntries<E>()) {
        EXPECT_GT(static_cast<int>(entry.value), previous);
        EXPECT_FALSE(entry.name.empty());
        EXPECT_EQ(AnimationIdName(entry.value), entry.name);
        previous = static_cast<int>(entry.value);
    }
}

TEST(AnimationIdsTest, EveryValueHasItsNameInAscendingOrder) {
    // The last sample is a number without an enumerator, 502, and must give an empty name rather
    // than an error.
    const std::vector<std::pair<AnimationId, std::string_view>> samples = {
        {BaseAnimations::Walk, "Walk"},
        {BaseAnimationsIdle::Idle_Stand_Looking, "Idle_Stand_Looking"},
        {BaseAnimationsPreachy::PreachyTalkArticulating, "PreachyTalkArticulating"},
        {NoArmsAnimations::NodStraight, "NodStraight"},
        {NoArmsAnimations::None, "None"},
        {NoHandsAnimations::BowFoward, "BowFoward"},
        {static_cast<BaseAnimationsHappy>(502), ""},
    };
    for (const auto& [id, name] : samples) EXPECT_EQ(AnimationIdName(id), name) << AnimationIdValue(id);
    ExpectAscendingAndNamed<BaseAnimations>();
    ExpectAscendingAndNamed<BaseAnimationsIdle>();
    ExpectAscendingAndNamed<BaseAnimationsGeneral>();
    ExpectAscendingAndNamed<NoArmsAnimations>();
    ExpectAscendingAndNamed<NoHandsAnimations>();
    // Adding an entry to these enumerations means changing the counts here.
    EXPECT_EQ(AnimationIdEntries<BaseAnimations>().size(), 11u);
    EXPECT_EQ(AnimationIdEntries<NoArmsAnimations>().size(), 9u);
    // Also proves that the lookup works at compile time.
    static_assert(AnimationIdName(BaseAnimationsUpset::Upset2) == "Upset2");
}

}  // namespace
}  // namespace companion
