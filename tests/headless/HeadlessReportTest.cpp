/*
 * Builds turn reports by hand and compares the whole JSON line made from each with an exact
 * string, so a renamed, reordered or dropped member fails here. No program, backend or audio is
 * involved.
 */
#include <gtest/gtest.h>

#include "headless/HeadlessSession.h"

namespace companion {
namespace {

TEST(HeadlessSessionReportTest, ReportLineKeepsItsMembersInOrderAndWritesNullForWhatDidNotHappen) {
    TurnObserver::Report report;
    report.heard = "are you there";
    report.notification = NotifcationType::RequestTookToLongToProcess;
    // Times are written to one decimal: 173.26 becomes 173.3, and 25000.04 becomes 25000.0,
    // keeping its zero.
    report.timings_ms.releaseToText = 173.26;
    report.timings_ms.chat = 25000.04;

    EXPECT_EQ(HeadlessSession::ReportLine(report),
              R"({"input":"spoken","heard":"are you there","answer":"","feeling":null,"animation":[0,0,0],)"
              R"("notification":"RequestTookToLongToProcess","timings_ms":{"release_to_text":173.3,"chat":25000.0,)"
              R"("synthesis":null,"synthesis_first_block":null,"release_to_first_audio":null},"voice":null})");
}

TEST(HeadlessSessionReportTest, ReportLineOfAnAnsweredTurnSurvivesBrokenText) {
    TurnObserver::Report report;
    // 0xC3 opens a two-byte UTF-8 character whose second byte is absent; the line must carry
    // U+FFFD (EF BF BD) in its place.
    report.heard = "caf\xC3";  // cut inside a character
    report.answer = "Hello, \"Ana\".";
    report.feeling = "Happy";
    report.animation = {501, 0, 0};
    report.typed = true;

    // An ordinary literal, since a raw one would not turn \xEF\xBF\xBD into bytes.
    EXPECT_EQ(
        HeadlessSession::ReportLine(report, "out/turn-1.wav"),
        "{\"input\":\"typed\",\"heard\":\"caf\xEF\xBF\xBD\",\"answer\":\"Hello, \\\"Ana\\\".\",\"feeling\":\"Happy\","
        "\"animation\":[501,0,0],\"notification\":null,\"timings_ms\":{\"release_to_text\":null,\"chat\":null,"
        "\"synthesis\":null,\"synthesis_first_block\":null,\"release_to_first_audio\":null},"
        "\"voice\":\"out/turn-1.wav\"}");
}

}  // namespace
}  // namespace companion
