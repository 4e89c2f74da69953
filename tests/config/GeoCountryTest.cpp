/*
 * Tests the component that looks up the player's country and continent over HTTP, from the request
 * it sends to the values it stores and the console line it logs. The fixture joins it to a fake
 * HTTP client, a settings store in a temporary directory and a scene harness. A test first scripts
 * the client and any stored values, then runs a frame that starts the lookup, then lets scene time
 * pass so that the answer arrives before the checks. The failure test builds its own set of these
 * parts for every case instead of using the fixture's.
 */
#include "config/GeoCountry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Settings.h"
#include "platform/log/Log.h"
#include "tests/config/ComponentTestSupport.h"
#include "tests/doubles/FakeHttpClient.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using testing::SceneHarness;
using testing::TemporaryDirectory;

constexpr const char* kEndpoint = "http://geo.test/json";

// Pastes the arguments between raw string pieces without escaping them, so a quote or backslash in
// one would break the JSON. The `query` address is fixed, and the log check in the first test
// expects it.
std::string Answer(const std::string& country, const std::string& timezone, const std::string& status = "success") {
    return R"({"status":")" + status + R"(","country":")" + country +
           R"(","countryCode":"XX","region":"B",)"
           R"("query":"203.0.113.7","timezone":")" +
           timezone + R"(","isp":"Example"})";
}

class GeoCountryTest : public ::testing::Test {
protected:
    // Creates the component; its lookup starts at once, when the scene loads.
    GeoCountry& Start() {
        auto& object = harness.CreateObject("GeoCountry");
        geo = &object.AddComponent<GeoCountry>(http, settings);
        // Must be set before the frame below, because that frame starts the lookup and the request
        // takes its URL from here.
        geo->GeolocationEndpoint = kEndpoint;
        harness.Frame();
        return *geo;
    }
    // Gives a queued answer scene time to reach the component. With delivery held, the answer has
    // to be released first.
    void FinishLookup() { harness.RunFor(0.1); }

    testing::MainThreadBinding mainThread;
    LogCapture log;
    // Declared before the settings, which are built from its path. Members end in reverse order,
    // so the harness goes before the client and settings its component was given.
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    FakeHttpClient http;
    SceneHarness harness;
    // Null until Start() has run, so no test may read it earlier.
    GeoCountry* geo = nullptr;
};

TEST_F(GeoCountryTest, LookupSetsRemembersAndLogsTheCountryAndContinent) {
    http.EnqueueAnswer(200, Answer("Romania", "Europe/Bucharest"));
    Start();
    FinishLookup();

    // An assertion rather than an expectation, since the lines below read the last request and
    // need one to exist.
    ASSERT_EQ(http.RequestCount(), 1u);
    const HttpRequest request = http.LastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, kEndpoint);
    EXPECT_THAT(request.headers, ElementsAre(Pair("Content-Type", "application/json"), Pair("accept", "text/plain")));

    EXPECT_EQ(geo->UserCountry(), "Romania");
    EXPECT_EQ(geo->Continent(), "Europe");
    EXPECT_EQ(settings.GetString("UserCountry"), "Romania");
    EXPECT_EQ(settings.GetString("Continent"), "Europe");
    // ElementsAre also rules out a second console line, and the text has to match to the letter.
    EXPECT_THAT(log.ConsoleLines(), ElementsAre("User's Country: \"Romania\"; IPAdress: \"203.0.113.7\""));
}

TEST_F(GeoCountryTest, ContinentIsTheTimeZoneAreaOrTheWholeNameWithoutOne) {
    struct Case {
        const char* timezone;
        const char* continent;
    };
    // The area ends at the first slash, not the last: "America/Argentina/Buenos_Aires" gives
    // "America". Without a slash the whole name is kept, so "UTC" stays "UTC" and an empty name
    // stays empty.
    for (const Case& c : {Case{"Europe/Bucharest", "Europe"}, Case{"America/Argentina/Buenos_Aires", "America"},
                          Case{"UTC", "UTC"}, Case{"", ""}}) {
        EXPECT_EQ(GeoCountry::ContinentOfTimeZone(c.timezone), c.continent) << c.timezone;
    }
    // Checks the same rule once more through a full lookup, so the static function and the stored
    // result cannot drift apart.
    http.EnqueueAnswer(200, Answer("Argentina", "America/Argentina/Buenos_Aires"));
    Start();
    FinishLookup();
    EXPECT_EQ(geo->Continent(), "America");
}

TEST_F(GeoCountryTest, StoredValuesAreThereFromCreationWhileTheLookupRuns) {
    settings.SetString("UserCountry", "Spain");
    settings.SetString("Continent", "Europe");
    // Holding the answer back leaves the lookup pending, which makes the earlier stored values
    // visible. They are written before Start() because the component should have them from
    // creation.
    http.SetDelivery(FakeHttpClient::Delivery::Held);
    http.EnqueueAnswer(200, Answer("Romania", "Europe/Bucharest"));
    Start();
    EXPECT_EQ(geo->UserCountry(), "Spain");
    EXPECT_EQ(geo->Continent(), "Europe");

    ASSERT_TRUE(http.ReleaseNext());
    FinishLookup();
    // Only the country can show the change, as both the stored and the new continent are "Europe".
    EXPECT_EQ(geo->UserCountry(), "Romania");
}

TEST_F(GeoCountryTest, FirstRunBeforeTheLookupFinishesGivesEmptyValues) {
    // Nothing is stored and no answer is released, so the getters must cope with missing settings
    // by returning empty strings.
    http.SetDelivery(FakeHttpClient::Delivery::Held);
    Start();
    EXPECT_EQ(geo->UserCountry(), "");
    EXPECT_EQ(geo->Continent(), "");
}

TEST_F(GeoCountryTest, AFailedLookupLogsWhyAndKeepsTheStoredValues) {
    struct Case {
        const char* name;
        FakeHttpClient::Outcome outcome;
        LogLevel level;
        std::string line;
    };
    // Carries a full country and time zone beside the "fail" status, so keeping "Spain" proves
    // that the status decides and not the presence of the fields.
    const std::string refused = Answer("Romania", "Europe/Bucharest", "fail");
    const Case cases[] = {
        {"network", FakeHttpClient::Outcome::Error(HttpErrorKind::Network, "Could not resolve host: geo.test"),
         LogLevel::Info, "Could not resolve host: geo.test"},
        {"http status", FakeHttpClient::Outcome::Answer(500, "oops"), LogLevel::Info, "HTTP/1.1 500"},
        {"not json", FakeHttpClient::Outcome::Answer(200, "<html>"), LogLevel::Error, "Could not get geo data"},
        {"empty body", FakeHttpClient::Outcome::Answer(200, ""), LogLevel::Error, "Could not get geo data"},
        // The embedded backend's stand-in answers so for a location it does not know: no fault.
        {"service refused", FakeHttpClient::Outcome::Answer(200, refused), LogLevel::Info,
         "Unsuccessful geo data request: " + refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh log, store, client and scene, so that no line or value left by
        // one case can satisfy the checks of the next.
        LogCapture caseLog;
        TemporaryDirectory caseDirectory;
        Settings caseSettings(caseDirectory.Path());
        caseSettings.SetString("UserCountry", "Spain");
        caseSettings.SetString("Continent", "Europe");
        FakeHttpClient caseHttp;
        caseHttp.Enqueue(c.outcome);
        SceneHarness caseHarness;
        auto& component = caseHarness.CreateObject("GeoCountry").AddComponent<GeoCountry>(caseHttp, caseSettings);
        component.GeolocationEndpoint = kEndpoint;
        caseHarness.RunFor(0.1);

        EXPECT_EQ(component.UserCountry(), "Spain");
        EXPECT_EQ(component.Continent(), "Europe");
        EXPECT_EQ(caseSettings.GetString("UserCountry"), "Spain");
        EXPECT_THAT(caseLog.ConsoleLines(c.level), ElementsAre(c.line));
        // The line above looks at one level only; this count makes sure that no other level
        // received a line as well.
        EXPECT_EQ(caseLog.ConsoleLines().size(), 1u);
        EXPECT_EQ(caseHttp.RequestCount(), 1u) << "no retry in the same run";
    }
}

}  // namespace
}  // namespace companion
