// BackendServer over real HTTP on loopback: authentication, per-player cloud items, limits and the
// configuration and chat answers read with the app's own records.

#include "backend/BackendServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "backend/BackendError.h"
#include "config/GeoData.h"
#include "config/ResponseApplicationState.h"
#include "conversation/ChatResponse.h"
#include "platform/json/Json.h"
#include "tests/backend/AppChatRequest.h"
#include "tests/backend/BackendTestSupport.h"

namespace companion::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Drives a running BackendServer through its HTTP routes and checks statuses, headers and bodies.
// The fixture starts the server on a loopback port with a database in its own temporary folder; a
// test signs in for tokens, then stores and reads values through Save and Load or sends requests
// directly. Token lifetimes are tested by advancing the fixture's manual clock, so nothing waits
// in real time. The server must be running before a client is made, because the client takes the
// port of the latest start.
httplib::Result Send(httplib::Client& client, const std::string& method, const std::string& path,
                     const httplib::Headers& headers, const std::string& body = {}) {
    if (method == "GET") {
        return client.Get(path, headers);
    }
    if (method == "PUT") {
        return client.Put(path, headers, body, "application/json");
    }
    if (method == "POST") {
        return client.Post(path, headers, body, "application/json");
    }
    // Any other method word ends up here, so a misspelled one is sent as DELETE. The body argument
    // is dropped for GET and DELETE.
    return client.Delete(path, headers);
}

// The JSON library does the escaping, so quotes, line breaks and NUL bytes in the value are fine.
// It throws on text that is not valid UTF-8, so a body with broken bytes has to be written by
// hand. An empty value gives {"value":""}, 12 bytes.
std::string ValueBody(const std::string& value) { return nlohmann::json{{"value", value}}.dump(); }

// Googletest builds a new fixture for each test, so players, items and clock changes do not carry
// over from one test to the next.
class BackendServerTest : public BackendFixture {
protected:
    // The key goes into the path as given, so a caller with reserved characters must
    // percent-encode it first. A failed ASSERT leaves this helper but not the calling test, which
    // goes on with its next line.
    void Save(const SignedIn& player, const std::string& encodedKey, const std::string& value) {
        auto client = Client();
        const auto answer =
            client.Put("/cloud/items/" + encodedKey, Bearer(player.accessToken), ValueBody(value), "application/json");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 204) << answer->body;
    }

    // The stored value, or nothing when the backend answers 404.
    std::optional<std::string> Load(const SignedIn& player, const std::string& encodedKey) {
        auto client = Client();
        const auto answer = client.Get("/cloud/items/" + encodedKey, Bearer(player.accessToken));
        // ASSERT macros need a function returning void, so a missing answer is recorded by hand
        // and reported to the caller as no value.
        if (!answer) {
            ADD_FAILURE() << "no answer";
            return std::nullopt;
        }
        if (answer->status == 404) {
            // An unknown route also answers 404, but with not_found. Checking the code keeps a
            // wrong path from passing as an item that is not stored.
            EXPECT_EQ(ParseJson(answer->body)["error"], "no_value");
            return std::nullopt;
        }
        // Any other status, such as 401, is recorded here; the error body then has no string under
        // "value", so the next line throws and ends the test. Use Load only where the token is
        // expected to be accepted.
        EXPECT_EQ(answer->status, 200) << answer->body;
        return ParseJson(answer->body)["value"].get<std::string>();
    }
};

// Tries every listed route with each bad credential, then once with the valid token as a control.
// Without the control, a route that refused everybody would pass too.
TEST_F(BackendServerTest, EveryProtectedRouteAnswers401WithoutAValidToken) {
    const SignedIn player = SignIn();
    // A second player, whose access token is left to run out and is never renewed.
    const SignedIn expired = SignIn();
    // An hour later the first tokens have expired; signing in again gives the one valid token.
    clock_.Advance(std::chrono::seconds(3600));
    const SignedIn fresh = SignIn(player.sessionToken);

    // A complete chat request, so that the control call with the valid token can succeed.
    const std::string chat = Json::Write(MakeAppChatRequest({}));
    struct Route {
        std::string method, path, body;
    };
    // The order matters for the control calls: the served PUT stores the item that the GET then
    // finds, and the DELETE comes after both. With GET first, the control would meet a 404.
    const std::vector<Route> routes{
        {"PUT", "/cloud/items/k", ValueBody("written without a valid token")},
        {"GET", "/cloud/items/k", ""},
        {"DELETE", "/cloud/items/k", ""},
        {"GET", "/ApplicationState?country=Romania&continent=Europe", ""},
        {"POST", "/OpenAiChat", chat},
    };
    const std::vector<std::pair<std::string, httplib::Headers>> credentials{
        {"no header", {}},
        {"another scheme", {{"Authorization", "Basic " + fresh.accessToken}}},
        {"scheme only", {{"Authorization", "bearer"}}},
        {"unknown token", {{"Authorization", "bearer " + std::string(43, 'A')}}},
        {"token with a tail", {{"Authorization", "bearer " + fresh.accessToken + " x"}}},
        {"expired token", Bearer(expired.accessToken)},
    };
    auto client = Client();
    for (const auto& route : routes) {
        for (const auto& [name, headers] : credentials) {
            SCOPED_TRACE(route.method + " " + route.path + " with " + name);
            const auto answer = Send(client, route.method, route.path, headers, route.body);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, 401);
            EXPECT_THAT(answer->get_header_value("WWW-Authenticate"), StartsWith("Bearer"));
            const auto body = ParseJson(answer->body);
            EXPECT_TRUE(body["error"].is_string());
            EXPECT_FALSE(body["message"].get<std::string>().empty());
        }
        // The same request with the valid token is served, so the 401s above came from the token.
        const auto served = Send(client, route.method, route.path, Bearer(fresh.accessToken), route.body);
        ASSERT_TRUE(served);
        // Below 300 covers both the 200 of the reads and the chat and the 204 of PUT and DELETE.
        EXPECT_LT(served->status, 300) << route.method << " " << route.path << ": " << served->body;
    }
}

// An item is stored first so that a refused request that still took effect would show: the PUT
// would leave "overwritten", the DELETE nothing at all.
TEST_F(BackendServerTest, RejectedWritesChangeNothing) {
    const SignedIn player = SignIn();
    Save(player, "profile", "kept");
    auto client = Client();
    const auto put = client.Put("/cloud/items/profile", httplib::Headers{{"Authorization", "bearer wrong"}},
                                ValueBody("overwritten"), "application/json");
    const auto del = client.Delete("/cloud/items/profile", httplib::Headers{});
    ASSERT_TRUE(put && del);
    EXPECT_EQ(put->status, 401);
    EXPECT_EQ(del->status, 401);
    EXPECT_EQ(Load(player, "profile"), "kept");
}

// No item is stored, so 404 is the sign of success: the token was accepted and the lookup came up
// empty. A scheme that was not recognized would give 401. Each string includes its separator,
// among them a tab and a run of three spaces.
TEST_F(BackendServerTest, AcceptsTheBearerSchemeWordInAnyLetterCase) {
    const SignedIn player = SignIn();
    auto client = Client();
    for (const std::string scheme : {"bearer ", "Bearer ", "BEARER ", "bEaReR\t", "bearer   "}) {
        const auto answer =
            client.Get("/cloud/items/missing", httplib::Headers{{"Authorization", scheme + player.accessToken}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404) << "scheme '" << scheme << "': " << answer->body;
    }
}

// Pins the exact edge of the lifetime: at 3599 seconds the token still works, at 3600 it is
// refused.
TEST_F(BackendServerTest, AccessTokenExpiresAfterAnHourAndTheSessionTokenRenewsIt) {
    const SignedIn first = SignIn();
    Save(first, "k", "v");
    clock_.Advance(std::chrono::seconds(3599));
    EXPECT_EQ(Load(first, "k"), "v");
    clock_.Advance(std::chrono::seconds(1));
    auto client = Client();
    // Sent directly and not through Load, which would record the expected 401 as a failure.
    const auto expired = client.Get("/cloud/items/k", Bearer(first.accessToken));
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 401);

    const SignedIn again = SignIn(first.sessionToken);
    // Renewal keeps the player and the session token and replaces only the access token. Items
    // belong to the player, so the value saved under the old access token is still found below.
    EXPECT_EQ(again.playerId, first.playerId);
    EXPECT_EQ(again.sessionToken, first.sessionToken);
    EXPECT_NE(again.accessToken, first.accessToken);
    EXPECT_EQ(Load(again, "k"), "v");

    // An empty object asks for a new player; the lifetime it reports has to agree with the 3600
    // seconds measured above.
    const auto answer = client.Post("/auth/anonymous", "{}", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(ParseJson(answer->body)["expiresIn"], 3600);
}

// Each use of the session token starts a new period of thirty days. Sign-in on day 0 and renewal
// on day 20 carry it to day 50, so day 49 is accepted and moves the end to day 79. On day 79,
// after exactly thirty idle days, it is refused.
TEST_F(BackendServerTest, SessionTokenStaysValidWhileUsedAndExpiresWhenIdle) {
    using std::chrono::hours;
    const SignedIn player = SignIn();
    clock_.Advance(hours(24 * 20));
    EXPECT_EQ(SignIn(player.sessionToken).playerId, player.playerId);
    // Thirty days after the renewal above, not after the first sign-in.
    clock_.Advance(hours(24 * 29));
    EXPECT_EQ(SignIn(player.sessionToken).playerId, player.playerId);
    clock_.Advance(hours(24 * 30));
    auto client = Client();
    const auto answer = client.Post("/auth/anonymous", nlohmann::json{{"sessionToken", player.sessionToken}}.dump(),
                                    "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401);
    EXPECT_EQ(ParseJson(answer->body)["error"], "invalid_session");
}

TEST_F(BackendServerTest, SignInWithoutSessionCreatesANewPlayerAndUnknownSessionIsRefused) {
    const SignedIn a = SignIn();
    const SignedIn b = SignIn();
    EXPECT_NE(a.playerId, b.playerId);
    EXPECT_NE(a.accessToken, b.accessToken);
    EXPECT_NE(a.sessionToken, b.sessionToken);
    // Tokens carry 256 random bits in unpadded base64url.
    for (const auto& token : {a.accessToken, a.sessionToken}) {
        // 32 random bytes make ten groups of three, 40 characters, and two bytes left over, which
        // take 3 more without padding: 43.
        EXPECT_EQ(token.size(), 43u);
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
    }

    auto client = Client();
    // An unknown session token must give an error, not a new player: a client holding a stale
    // token would otherwise land in an empty account without noticing.
    const auto unknown = client.Post("/auth/anonymous", R"({"sessionToken":"not-a-session"})", "application/json");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 401);
    EXPECT_EQ(ParseJson(unknown->body)["error"], "invalid_session");
    // An access token is not a session token.
    const auto crossed =
        client.Post("/auth/anonymous", nlohmann::json{{"sessionToken", a.accessToken}}.dump(), "application/json");
    ASSERT_TRUE(crossed);
    EXPECT_EQ(crossed->status, 401);
}

// The request goes out as raw bytes because it must carry no Content-Length. "Connection: close"
// is needed, since RawRequest reads until the server closes the connection or its ten-second
// receive timeout passes.
TEST_F(BackendServerTest, SignInAcceptsAnEmptyBodyWithoutContentLength) {
    const std::string answer =
        RawRequest(port_, "POST /auth/anonymous HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
    EXPECT_THAT(answer, HasSubstr("\"accessToken\""));
}

// Searches the raw bytes of the files in the database folder, not the tables, so a token would be
// found wherever it had been written. The server is still running, so files it keeps beside the
// database are read too.
TEST_F(BackendServerTest, DatabaseHoldsNoTokenInTheClear) {
    const SignedIn player = SignIn();
    // Renewing adds a second access token, so the write made on renewal is covered as well as the
    // one made at the first sign-in.
    const SignedIn renewed = SignIn(player.sessionToken);
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        std::ifstream file(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(file), {});
    }
    ASSERT_THAT(bytes, HasSubstr(player.playerId));  // the scan does see what the database holds
    for (const auto& token : {player.accessToken, player.sessionToken, renewed.accessToken}) {
        EXPECT_EQ(bytes.find(token), std::string::npos);
    }
}

TEST_F(BackendServerTest, DatabaseFilesAreReadableByTheirOwnerOnly) {
    const SignedIn player = SignIn();
    auto client = Client();
    // A write comes first, so that files the database creates on writing are in the folder when it
    // is listed.
    ASSERT_EQ(Send(client, "PUT", "/cloud/items/k", Bearer(player.accessToken), ValueBody("v"))->status, 204);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        const auto permissions = entry.status().permissions();
        // The mask keeps the group and other bits, octal 077. A file with mode 0600 gives none and
        // passes; 0644 leaves 0044 and fails.
        EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << entry.path();
        ++files;
    }
    // Over an empty folder the loop would check nothing and the test would pass, so at least one
    // file must have been seen.
    EXPECT_GE(files, 1);
}

// No Authorization header is sent. The content type and the heading tell a real page from a JSON
// error body.
TEST_F(BackendServerTest, ServesThePrivacyAndTermsPagesWithoutAToken) {
    auto client = Client();
    for (const char* path : {"/privacy", "/terms"}) {
        const auto page = client.Get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 200) << path;
        EXPECT_THAT(page->get_header_value("Content-Type"), HasSubstr("text/html"));
        EXPECT_THAT(page->body, HasSubstr("<h1>"));
    }
}

// One answer read off the front of a raw byte stream: the header section, its Content-Length and
// what follows the header section.
struct RawAnswer {
    // Includes the blank line that ends the header section, so head and rest put together give
    // back the input.
    std::string head;
    // Kept as text: empty means the field was absent, which differs from "0".
    std::string length;
    std::string rest;
};

// For "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello" the length is "5" and rest is "hello".
// Rest holds everything after the first header section, so with pipelined requests it may contain
// whole further answers. If the blank line is missing, all bytes go to head and the other two stay
// empty.
RawAnswer SplitAnswer(const std::string& bytes) {
    RawAnswer answer;
    const auto end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) {
        answer.head = bytes;
        return answer;
    }
    answer.head = bytes.substr(0, end + 4);
    answer.rest = bytes.substr(end + 4);
    // The search stays within the header section, so the same words in a body are not taken for
    // the field. It is case-sensitive and expects one space after the colon.
    const auto field = answer.head.find("Content-Length: ");
    if (field != std::string::npos) {
        const auto from = field + std::string("Content-Length: ").size();
        answer.length = answer.head.substr(from, answer.head.find("\r\n", from) - from);
    }
    return answer;
}

// HEAD is answered as GET without the body: same status and fields, the GET's Content-Length, and
// not one byte of body, so the answer to a request pipelined behind it starts right after the
// header section. Also for the answers without a route (404) or a valid token (401).
TEST_F(BackendServerTest, AnswersHeadLikeGetWithoutTheBody) {
    const SignedIn player = SignIn();
    Save(player, "k", "a stored value");
    const std::string token = "Authorization: bearer " + player.accessToken + "\r\n";
    // The second member is the header line to add, or empty for none. /cloud/items/k appears
    // twice, with the token for a 200 and without it for a 401.
    const std::vector<std::pair<std::string, std::string>> requests{
        {"/privacy", ""},          {"/terms", ""},
        {"/oauth2/v3/certs", ""},  {"/json", ""},
        {"/cloud/items/k", token}, {"/ApplicationState?country=Romania&continent=Europe", token},
        {"/cloud/items/k", ""},    {"/no-such-route", ""},
    };
    for (const auto& [path, fields] : requests) {
        SCOPED_TRACE(path + (fields.empty() ? "" : " with a token"));
        const std::string get = "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + fields;
        const std::string head = "HEAD " + path + " HTTP/1.1\r\nHost: x\r\n" + fields;
        const RawAnswer expected = SplitAnswer(RawRequest(port_, get + "Connection: close\r\n\r\n"));
        ASSERT_FALSE(expected.length.empty()) << expected.head;
        // The plain GET is the yardstick for the HEAD, so its own length field is first checked
        // against the bytes received.
        ASSERT_EQ(expected.rest.size(), std::stoul(expected.length));

        // Both requests go out in one write on one connection. The HEAD carries no Connection
        // field, so the connection stays open for the GET, whose close then ends the read.
        const RawAnswer answer = SplitAnswer(RawRequest(port_, head + "\r\n" + get + "Connection: close\r\n\r\n"));
        // The GET asked to close; the HEAD kept the connection open.
        std::string fields = expected.head;
        // The closing GET names "Connection: close" and the HEAD does not, so that line is taken
        // out before the comparison. If it were absent, erase would throw and fail the test.
        fields.erase(fields.find("Connection: close\r\n"), std::string("Connection: close\r\n").size());
        EXPECT_EQ(answer.head, fields);
        EXPECT_EQ(answer.length, expected.length);
        // Had the HEAD sent a body, the rest would begin with that body and not with the next
        // status line.
        EXPECT_THAT(answer.rest, StartsWith("HTTP/1.1 "));
        const RawAnswer behind = SplitAnswer(answer.rest);
        EXPECT_EQ(behind.rest, expected.rest);
    }
}

// Both players use the same key, so the items stay apart only if the player is part of what
// identifies them.
TEST_F(BackendServerTest, PlayersCannotReadOverwriteOrDeleteEachOthersItems) {
    const SignedIn alice = SignIn();
    const SignedIn bob = SignIn();
    Save(alice, "_playerBotConfiguration", "alice's profile");

    EXPECT_EQ(Load(bob, "_playerBotConfiguration"), std::nullopt);
    Save(bob, "_playerBotConfiguration", "bob's profile");
    auto client = Client();
    // Bob deletes after saving his own item. The checks below show that his went and Alice's
    // stayed.
    const auto deleted = client.Delete("/cloud/items/_playerBotConfiguration", Bearer(bob.accessToken));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 204);

    EXPECT_EQ(Load(alice, "_playerBotConfiguration"), "alice's profile");
    EXPECT_EQ(Load(bob, "_playerBotConfiguration"), std::nullopt);
}

TEST_F(BackendServerTest, SavedValueLoadsBackByteForByte) {
    const SignedIn player = SignIn();
    // Multi-byte letters of the three languages, an emoji, JSON's special characters, a NUL and
    // line breaks, repeated to a little over 100 KB.
    const std::string piece = std::string("Bună, Ștefan! ¿Qué tal? Ñandú 😀 \"quoted\" back\\slash\ttab\n") +
                              std::string(1, '\0') + "{\"json\": [1, 2]} ";
    std::string value;
    while (value.size() < 100 * 1024) {
        value += piece;
    }
    Save(player, "big", value);
    const auto loaded = Load(player, "big");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), value.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 100 KB each;
    // the size check above gives the first hint.
    EXPECT_TRUE(*loaded == value);

    // An empty string is a stored value, not a missing one: it must load as "" and not as a 404.
    Save(player, "empty", "");
    EXPECT_EQ(Load(player, "empty"), "");
}

// Several keys differ only if the server decodes the path exactly once: "a/b" is sent as a%2Fb and
// "a%2Fb" as a%252Fb. Decoding twice would turn both into a/b.
TEST_F(BackendServerTest, KeysAreOpaqueStringsKeptApart) {
    const SignedIn player = SignIn();
    // Each key is sent percent-encoded once, as a client puts an opaque string in a path.
    const std::vector<std::string> keys{
        "_playerBotConfiguration",       "../../etc/passwd", "a/b",       "a%2Fb",  "%2F", "..", "key with spaces",
        "'; DROP TABLE cloud_items; --", "cheie-ăîșț",       "?x=1#frag", "+plus+",
    };
    // All keys are saved before any is read. If two of them shared an item, the later save would
    // overwrite the earlier and the second loop would find the wrong number.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Save(player, EncodePathSegment(keys[i]), "value " + std::to_string(i));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(Load(player, EncodePathSegment(keys[i])), "value " + std::to_string(i)) << keys[i];
    }
    // Sent as written, "../" is part of the key too, and the decoded form names the same item.
    Save(player, "x/../y", "dots");
    EXPECT_EQ(Load(player, EncodePathSegment("x/../y")), "dots");
    // A server that resolved "x/.." as a folder step would have stored the value under "y".
    EXPECT_EQ(Load(player, "y"), std::nullopt);
}

// The limit is inclusive: a key of 256 characters is stored and read back, one of 257 is refused
// with bad_key.
TEST_F(BackendServerTest, KeyLengthIsLimited) {
    const SignedIn player = SignIn();
    Save(player, std::string(256, 'k'), "longest");
    EXPECT_EQ(Load(player, std::string(256, 'k')), "longest");
    auto client = Client();
    const auto answer = client.Put("/cloud/items/" + std::string(257, 'k'), Bearer(player.accessToken),
                                   ValueBody("too long"), "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(ParseJson(answer->body)["error"], "bad_key");
}

TEST_F(BackendServerTest, DeleteRemovesTheValueAndIsUnconditional) {
    const SignedIn player = SignIn();
    Save(player, "k", "v");
    Save(player, "other", "stays");
    auto client = Client();
    // The second round deletes a key that is already gone and must still get 204, so a client can
    // repeat a DELETE whose answer it lost.
    for (int round = 0; round < 2; ++round) {
        const auto answer = client.Delete("/cloud/items/k", Bearer(player.accessToken));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 204) << "round " << round;
    }
    EXPECT_EQ(Load(player, "k"), std::nullopt);
    EXPECT_EQ(Load(player, "other"), "stays");

    // As curl sends it: no Content-Length and no body.
    Save(player, "k", "v");
    const std::string raw =
        RawRequest(port_, "DELETE /cloud/items/k HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: bearer " +
                              player.accessToken + "\r\nConnection: close\r\n\r\n");
    EXPECT_THAT(raw, StartsWith("HTTP/1.1 204"));
    EXPECT_EQ(Load(player, "k"), std::nullopt);
}

// The limit applies to the whole request body, JSON wrapper included, not to the value. The
// wrapper takes 12 bytes, so the longest value that fits is MaxBodyBytes - 12 letters; one more is
// refused.
TEST_F(BackendServerTest, BodiesOverOneMebibyteAnswer413AndStoreNothing) {
    const SignedIn player = SignIn();
    Save(player, "k", "before");
    const std::string wrapper = ValueBody("");
    // The filler letter needs no escaping in JSON, so one letter adds exactly one byte to the
    // body.
    const std::string fits = ValueBody(std::string(BackendServer::MaxBodyBytes - wrapper.size(), 'x'));
    ASSERT_EQ(fits.size(), BackendServer::MaxBodyBytes);
    const std::string over = ValueBody(std::string(BackendServer::MaxBodyBytes - wrapper.size() + 1, 'y'));

    auto client = Client();
    const auto tooLarge = client.Put("/cloud/items/k", Bearer(player.accessToken), over, "application/json");
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
    EXPECT_EQ(ParseJson(tooLarge->body)["error"], "payload_too_large");
    // Checked before the accepted PUT, which replaces the value and would hide a partial write.
    EXPECT_EQ(Load(player, "k"), "before");

    const auto accepted = client.Put("/cloud/items/k", Bearer(player.accessToken), fits, "application/json");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 204);
    EXPECT_EQ(Load(player, "k")->size(), fits.size() - wrapper.size());
}

// malformed_json stands for a body that could not be read, bad_request for one that was read but
// lacks what the route needs. For the chat route, a member of the wrong type counts as unreadable:
// chatMessages as 5 gives malformed_json, while an empty list gives bad_request.
TEST_F(BackendServerTest, MalformedBodiesAnswer400WithAClearMessage) {
    const SignedIn player = SignIn();
    Save(player, "k", "before");
    struct Case {
        std::string method, path, body, error;
    };
    const std::vector<Case> cases{
        {"PUT", "/cloud/items/k", "{\"value\": ", "malformed_json"},
        {"PUT", "/cloud/items/k", "[\"value\"]", "bad_request"},
        {"PUT", "/cloud/items/k", "{\"value\": 5}", "bad_request"},
        {"PUT", "/cloud/items/k", "{}", "bad_request"},
        {"PUT", "/cloud/items/k", "{\"value\": \"\xff\xfe\"}", "malformed_json"},
        {"POST", "/auth/anonymous", "{sessionToken}", "malformed_json"},
        {"POST", "/auth/anonymous", "{\"sessionToken\": 7}", "bad_request"},
        {"POST", "/OpenAiChat", "{\"chatMessages\": [", "malformed_json"},
        {"POST", "/OpenAiChat", "{\"chatMessages\": 5}", "malformed_json"},
        {"POST", "/OpenAiChat", "{\"chatMessages\": []}", "bad_request"},
        {"POST", "/auth/code", "code=1", "malformed_json"},
    };
    auto client = Client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
        // The valid token goes along with all the cases, so on the protected routes the answer is
        // about the body and not a 401.
        const auto answer = Send(client, c.method, c.path, Bearer(player.accessToken), c.body);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8");
        const auto body = ParseJson(answer->body);
        EXPECT_EQ(body["error"], c.error);
        EXPECT_GT(body["message"].get<std::string>().size(), 10u);
    }
    // The five refused PUTs above all aimed at this key, so the old value shows that none of them
    // was stored.
    EXPECT_EQ(Load(player, "k"), "before");
}

TEST_F(BackendServerTest, ApplicationStateParsesWithTheAppsRecords) {
    const SignedIn player = SignIn();
    auto client = Client();
    // The %20 must be decoded: the bot description checked below has the country with a plain
    // space.
    const auto answer = client.Get("/ApplicationState?country=United%20States&continent=America",
                                   httplib::Headers{{"Authorization", "bearer " + player.accessToken},
                                                    {"accept", "text/plain"},
                                                    {"Content-Type", "application/json"}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    const auto state = Json::Read<ResponseApplicationState>(answer->body);
    const auto& chats = state.ChatConfigurations;
    // Expected values are compared as the server spells them; correcting the spelling here alone
    // would break the test.
    EXPECT_EQ(chats.ChatConfiguration.AvailableCharacters.front(), "No Custumization");
    EXPECT_EQ(chats.ChatConfiguration_Ro.AvailableCharacters.front(), "None");
    EXPECT_EQ(chats.ChatConfiguration_Sp.AvailableCharacters.front(), "None");
    EXPECT_THAT(chats.ChatConfiguration.BotDescription, HasSubstr("lives in United States."));
    EXPECT_EQ(state.CognitiveConfiguration.CognitiveRegion, "local");
    EXPECT_GT(state.AplicationSettings.NumberOfSavedQuestions, 0);
    EXPECT_GT(state.AplicationSettings.MaximumRecordedQuestionInSeconds, 0);
    EXPECT_TRUE(state.OpenAiConfiguration.OpenAiKey.empty());
    // Every member the app reads is present, in the record's order.
    EXPECT_EQ(Json::Write(state), answer->body);
}

// The language in the request selects the Spanish reply. The text is compared in full, so a change
// to the server's wording for this greeting has to be made here too.
TEST_F(BackendServerTest, ChatAnswerParsesWithTheAppsRecords) {
    const SignedIn player = SignIn();
    auto client = Client();
    const auto request = MakeAppChatRequest({.language = Languages::Español, .question = "hola"});
    const auto answer =
        client.Post("/OpenAiChat", Bearer(player.accessToken), Json::Write(request), "application/json; charset=utf-8");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const auto response = Json::Read<ChatResponse>(answer->body);
    EXPECT_EQ(response.content, "¡Hola, Ana! Me alegra mucho oír tu voz. ¿Qué tal tu día?");
    EXPECT_EQ(response.feeling, "Saludos");
    // The total must exceed the prompt's share, so the reply has been counted as well.
    EXPECT_GT(response.usage.total_tokens, response.usage.prompt_tokens);
}

// The chat reads the profile from the asking player's cloud item _playerBotConfiguration, the same
// item that Save writes. The request itself carries no traits that would explain the answers.
TEST_F(BackendServerTest, ChatSpeaksOfTheTraitsAndRelationOfThePlayersStoredProfileOnly) {
    const SignedIn player = SignIn();
    const SignedIn other = SignIn();
    Save(
        player, "_playerBotConfiguration",
        R"({"BotName":"Max","PlayerName":"Ana","RelationDesc_loc":"Best friend","ChoosenBotTraits_loc":["Funny","Kind"]})");
    // Returns an empty string if no answer came. A Not(HasSubstr) check would pass on that, so the
    // EXPECT inside is what reports the failure.
    const auto ask = [&](const SignedIn& who, const std::string& question) {
        auto client = Client();
        const auto answer = client.Post("/OpenAiChat", Bearer(who.accessToken),
                                        Json::Write(MakeAppChatRequest({.question = question})), "application/json");
        EXPECT_TRUE(answer && answer->status == 200);
        return answer ? Json::Read<ChatResponse>(answer->body).content : std::string();
    };
    // The traits come back in lower case and joined with "and"; a single trait, as in the later
    // profiles, stands alone.
    EXPECT_THAT(ask(player, "Who are you?"), HasSubstr("I am Max, and I would say I am funny and kind."));
    EXPECT_THAT(ask(player, "What are we?"), HasSubstr("Best friend"));
    // Another player's profile never reaches this player's answers, with or without one of their own.
    EXPECT_THAT(ask(other, "Who are you?"), Not(HasSubstr("funny")));
    Save(other, "_playerBotConfiguration", R"({"BotName":"Max","ChoosenBotTraits_loc":["Shy"]})");
    EXPECT_THAT(ask(other, "Who are you?"), HasSubstr("I am Max, and I would say I am shy."));
    EXPECT_THAT(ask(player, "Who are you?"), HasSubstr("I am Max, and I would say I am funny and kind."));
    // A new profile is seen by the very next turn.
    Save(player, "_playerBotConfiguration", R"({"BotName":"Max","ChoosenBotTraits_loc":["Calm"]})");
    EXPECT_THAT(ask(player, "Who are you?"), HasSubstr("I am Max, and I would say I am calm."));
    // A stored value that is not a profile is no context.
    Save(player, "_playerBotConfiguration", "not json");
    EXPECT_THAT(ask(player, "Who are you?"), Not(HasSubstr("funny")));
}

// The route exists but has no provider behind it, hence 501 and not 404. The message points the
// client to the anonymous sign-in, and the code it sent must not be echoed in the answer.
TEST_F(BackendServerTest, SignInWithCodeAnswersAClearError) {
    auto client = Client();
    const auto answer = client.Post("/auth/code", R"({"code":"4/0AX4XfWh-secret-code"})", "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 501);
    const auto body = ParseJson(answer->body);
    EXPECT_EQ(body["error"], "no_provider");
    EXPECT_THAT(body["message"].get<std::string>(), HasSubstr("/auth/anonymous"));
    EXPECT_EQ(answer->body.find("secret-code"), std::string::npos);
}

TEST_F(BackendServerTest, GeolocationAndProbeNeedNoToken) {
    // Options are read when the server starts, so the restart is needed for these to apply.
    // StartBackend leaves geo as it is. The client is made afterwards because the restart may
    // change the port.
    options_.geo = {"Spain", "ES", "Europe/Madrid"};
    StartBackend();
    auto client = Client();
    const auto geo = client.Get("/json", httplib::Headers{{"accept", "text/plain"}});
    ASSERT_TRUE(geo);
    ASSERT_EQ(geo->status, 200);
    const auto answer = Json::Read<GeoData>(geo->body);
    EXPECT_EQ(answer.status, "success");
    EXPECT_EQ(answer.country, "Spain");
    EXPECT_EQ(answer.countryCode, "ES");
    // The address reported is the caller's own, which is loopback here.
    EXPECT_EQ(answer.query, "127.0.0.1");
    EXPECT_EQ(answer.timezone, "Europe/Madrid");
    const auto probe = client.Get("/oauth2/v3/certs");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    EXPECT_TRUE(ParseJson(probe->body).is_object());
}

// The options are left as the fixture sets them. The HTTP status is 200 even so, and a client has
// to read the status member of the body to learn that there is no location.
TEST_F(BackendServerTest, WithNoCountryConfiguredTheLocationIsUnknown) {
    auto client = Client();
    const auto geo = client.Get("/json");
    ASSERT_TRUE(geo);
    EXPECT_EQ(geo->status, 200);
    const auto answer = Json::Read<GeoData>(geo->body);
    EXPECT_EQ(answer.status, "fail");
    EXPECT_TRUE(answer.country.empty());
}

// Sent without a token, so a missing route is reported as such and not as 401. The paths also show
// that matching respects letter case, that an item path needs a key, and that extra segments are
// not ignored.
TEST_F(BackendServerTest, UnknownRoutesAnswerAJson404) {
    auto client = Client();
    for (const std::string path : {"/", "/cloud/items/", "/applicationstate", "/OpenAiChat/x"}) {
        const auto answer = client.Get(path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404) << path;
        EXPECT_EQ(ParseJson(answer->body)["error"], "not_found") << path;
    }
}

TEST_F(BackendServerTest, StartRefusesASecondRunAndABusyPortAndStopFreesThePort) {
    // The fixture has already started this server, and a running one cannot be started again.
    EXPECT_THROW(server_.Start(options_), BackendError);
    BackendServer other;
    BackendOptions busy = options_;
    busy.port = port_;
    // A database of its own leaves the occupied port as the reason for the refusal.
    busy.databasePath = folder_.Path() / "other.db";
    EXPECT_THROW(other.Start(busy), BackendError);

    server_.Stop();
    EXPECT_FALSE(server_.IsRunning());
    EXPECT_EQ(server_.Port(), 0);
    // The same object starts after its failed attempt, so a refused Start leaves it usable. It
    // takes over port_, which is why Client() below reaches it without any change.
    EXPECT_EQ(other.Start(busy), port_);
    auto client = Client();
    const auto answer = client.Get("/oauth2/v3/certs");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    other.Stop();
}

TEST_F(BackendServerTest, StartRefusesADatabaseItCannotOpen) {
    // Needed first: a running server refuses Start anyway, and that error would hide the one
    // tested here.
    server_.Stop();
    BackendOptions bad = options_;
    // The parent folder does not exist, and starting is expected to fail rather than create it.
    bad.databasePath = folder_.Path() / "missing-folder" / "backend.db";
    try {
        server_.Start(bad);
        FAIL() << "started without a database";
    } catch (const BackendError& error) {
        EXPECT_THAT(error.what(), HasSubstr("database"));
    }
    // After a failed Start the server must count as stopped, not as half started.
    EXPECT_FALSE(server_.IsRunning());
}

}  // namespace
}  // namespace companion::testing
