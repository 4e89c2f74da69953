// The wizard edits the profile on the main thread while a conversation turn reads it on a worker.
// Built for ThreadSanitizer (label `threads`): a page writing into the profile a turn holds is a
// data race it reports; the worker also checks that every profile it reads is whole.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "config/PlayerBotConfiguration.h"
#include "conversation/ChatGenerator.h"
#include "conversation/ChatResponse.h"
#include "conversation/OpenAI.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "speech/TextToSpeech.h"
#include "tests/doubles/FakeCloudKeyValueStore.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/wizard/WizardWorld.h"

namespace companion {
namespace {

using test::WizardWorld;
using Names = std::tuple<std::string, std::string, std::string>;  // player, companion, language

constexpr std::chrono::seconds kBound{20};
constexpr const char* kSavedProfile =
    R"({"BotName":"Max","PlayerName":"Ana","PlayerPronoun":"she","PlayerPronoun_loc":"ea","BotPronoun":"he",)"
    R"("BotPronoun_loc":"el","RelationDesc":"friend","QuotedCharacter":"Marie Curie","QuotedCharacter_loc":"Marie Curie Ro",)"
    R"("RelationDesc_loc":"prieten","ChoosenBotTraits":["Funny","Kind","Curious","Calm","Optimistic"],)"
    R"("ChoosenBotTraits_loc":["Amuzant","Amabil","Curios","Calm","Optimist"],"UsedAvatartName":"Emma","Language":"Română"})";

// The turn's steps that read the profile off the main thread: the request (the player's name), the
// answer (the companion's name prefix, the feeling in the profile's language) and the synthesis
// language, over and over until told to stop. Each profile read is recorded as the names it held.
class TurnLoop {
public:
    TurnLoop(OpenAI& openAi, ConfigurationManager& configuration) : openAi_(openAi), configuration_(configuration) {}
    ~TurnLoop() { Stop(); }

    void Start() {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                auto answer = openAi_.GetChatAnswer("How are you?");
                answer.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(kBound));
                const auto profile = configuration_.PlayerBotConfiguration();
                const std::string language = TextToSpeech::SpeachLanguageFromConfiguration(profile.get());
                Names seen{profile->PlayerName.value_or(""), profile->BotName.value_or(""), language};
                std::lock_guard lock(mutex_);
                seen_.insert(std::move(seen));
                changed_.notify_all();
            }
        });
    }
    void Stop() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    // Waits, with a bound, until the worker has read a profile holding these names.
    bool WaitToSee(const Names& names) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kBound, [&] { return seen_.count(names) > 0; });
    }
    std::set<Names> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    OpenAI& openAi_;
    ConfigurationManager& configuration_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<Names> seen_;  // guarded by mutex_
    std::thread thread_;
};

TEST(BotConfigurationMenuControllerThreadsTest, EditingDuringATurnHandsTheTurnWholeProfilesOldOrNew) {
    LogCapture log;
    // The chat backend answers at once on the asking thread; the turn never waits for the main one.
    FakeHttpClient chatHttp;
    chatHttp.SetResponder([](const HttpRequest&) {
        ChatResponse response;
        response.content = "Max: Fine, thanks.";
        response.feeling = "Happy";
        return FakeHttpClient::Outcome::Answer(200, Json::Write(response));
    });
    FakeCloudKeyValueStore store;
    store.Put(BotConfigurationMenuController::BotConfigurationKey, kSavedProfile);
    WizardWorld world(store);
    auto& chat = world.scene.CreateObject("Chat");
    auto& generator = chat.AddComponent<ChatGenerator>(world.settings);
    generator.Configuration = world.configuration;
    auto& openAi = chat.AddComponent<OpenAI>(chatHttp);
    openAi.ChatGenerator = &generator;
    openAi.Configuration = world.configuration;
    world.Start();
    ASSERT_NE(world.configuration->PlayerBotConfiguration(), nullptr);

    const Names before{"Ana", "Max", "ro-RO"};
    const Names after{"Bea", "Rex", "es-ES"};
    TurnLoop turn(openAi, *world.configuration);
    turn.Start();
    ASSERT_TRUE(turn.WaitToSee(before));

    // The pages, as a user goes through them while the turn runs: a new language, then the names,
    // each on its own page and saved by its Next, frames apart.
    world.Click("MainScreen/EditSavedConfiguration");
    world.Click("BotConfigurationMenu/LanguagePage/Options/Español");
    world.ClickNext();
    world.Type("BotConfigurationMenu/PlayerNamePage/Input", "Bea");
    world.ClickNext();
    world.ClickNext();
    world.Type("BotConfigurationMenu/BotNamePage/Input", "Rex");
    world.ClickNext();
    world.RunFor(0.2);
    world.Click("BotConfigurationMenu/TopBar/CloseButton");
    ASSERT_TRUE(world.RunUntil([&] { return !world.controller->IsMenuVisible(); })) << "the wizard did not close";

    ASSERT_TRUE(turn.WaitToSee(after)) << "the turn never read the saved profile";
    turn.Stop();
    EXPECT_EQ(turn.Seen(), (std::set<Names>{before, after})) << "a turn read a profile the wizard was editing";
    EXPECT_EQ(Json::Read<PlayerBotConfiguration>(world.Stored()).PlayerName, "Bea");
}

}  // namespace
}  // namespace companion
