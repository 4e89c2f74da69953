#pragma once
// What the embedded companion-backend is started with, from the deployment settings: its database
// in the data folder, the answer of its geolocation stand-in (the embedded location), its chat
// responder (the builtin one, or the chat server of --chat-server with its model and the key of
// COMPANION_CHAT_API_KEY) and the speech region it hands the app ("local", or with
// --speech-engine cloud the region of --cloud-speech-region with the key of
// COMPANION_SPEECH_API_KEY). It listens on 127.0.0.1 on a free port.
//
// A pure function of its arguments; no thread rules.

#include <filesystem>

#include "backend/BackendOptions.h"
#include "settings/DeploymentSettings.h"

namespace companion {

BackendOptions EmbeddedBackendOptions(const DeploymentSettings& settings, const std::filesystem::path& data);

}  // namespace companion
