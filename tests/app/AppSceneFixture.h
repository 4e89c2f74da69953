#pragma once
// The real app scene, built by the composition root (CompanionScene) on the shared scene harness,
// with test doubles as every platform service. The doubles and the settings directory outlive the
// scene. Answers nobody queued fail, so the start-up stops early; the scene's objects are all there.
// Main thread only.

#include <memory>

#include "app/CompanionScene.h"
#include "platform/async/MainThread.h"
#include "platform/engine/Settings.h"
#include "tests/doubles/FakeAuthenticationPlatform.h"
#include "tests/doubles/FakeCloudKeyValueStore.h"
#include "tests/doubles/FakeGameServicesSignIn.h"
#include "tests/doubles/FakeHttpClient.h"
#include "tests/doubles/recognition/FakeMicrophone.h"
#include "tests/doubles/recognition/FakeMicrophonePermission.h"
#include "tests/doubles/recognition/FakeSpeechRecognizerFactory.h"
#include "tests/doubles/speech/FakeSpeechSynthesizerFactory.h"
#include "tests/support/RecordingApplicationService.h"
#include "tests/support/RecordingGameServices.h"
#include "tests/support/RecordingInAppReview.h"
#include "tests/support/SceneHarness.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion::test {

struct AppSceneFixture {
    struct MainThreadFirst {
        MainThreadFirst() { MainThread::BindCurrentThread(); }
    };

    AppSceneFixture() {
        CompanionScene::Platform platform{http,        authentication, gameServices, cloudStore, settings,
                                          recognizers, synthesizers,   microphone,   permission, application,
                                          review,      games,          games,        games};
        CompanionScene::Addresses addresses{"http://127.0.0.1:9", "http://127.0.0.1:9/geo", "http://127.0.0.1:9/probe",
                                            "http://127.0.0.1:9/privacy", "http://127.0.0.1:9/terms"};
        components = std::make_unique<CompanionScene>(harness.GetScene(), platform, addresses);
    }

    MainThreadFirst mainThread;
    TemporaryDirectory directory;
    Settings settings{directory.Path()};
    FakeHttpClient http;
    FakeAuthenticationPlatform authentication;
    FakeGameServicesSignIn gameServices;
    FakeCloudKeyValueStore cloudStore;
    FakeSpeechRecognizerFactory recognizers;
    FakeSpeechSynthesizerFactory synthesizers;
    FakeMicrophone microphone;
    FakeMicrophonePermission permission;
    RecordingApplicationService application;
    RecordingInAppReview review;
    RecordingGameServices games;
    SceneHarness harness;
    std::unique_ptr<CompanionScene> components;
};

}  // namespace companion::test
