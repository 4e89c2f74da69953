#pragma once
// The notifications of the bubble next to the speak button, each telling the user why a turn did
// not work: the button was released too soon, the answer took too long, the microphone is not
// permitted or missing, speech in the profile's language cannot be recognised here, or simply try
// again. Their texts are SpeechButtonNotification's.
// A plain value.

namespace companion {

enum class NotifcationType {
    ButtonReleasedTooSoon = 0,
    RequestTookToLongToProcess = 1,
    MicrofonePermissionNotGranted = 2,
    NoMicrofone = 3,
    TryAgain = 4,
    // Speech recognition has no model for the profile's language on this device.
    NoSpeechRecognitionForLanguage = 5,
};

}  // namespace companion
