#pragma once
// Wires speech: the microphone's loopback into the spectrum display, the microphone list,
// recognition (SpeechToText) and synthesis with playback (TextToSpeech) on the companion's voice,
// whose output group the caller holds.
//
// Threads: main thread only, before the scene loads.

namespace companion {

class AudioOutputGroup;
class AudioSource;
class Microphone;
class MicrophonePermission;
class MicrofonesController;
class Scene;
class SpeechButtonNotification;
class SpeechRecognizerFactory;
class SpeechSynthesizerFactory;
class SpeechToText;
class TextToSpeech;
struct ConfigParts;

struct SpeechWiringServices {
    SpeechRecognizerFactory& recognizers;
    SpeechSynthesizerFactory& synthesizers;
    Microphone& microphone;
    MicrophonePermission& permission;
};

struct SpeechParts {
    companion::SpeechToText* SpeechToText = nullptr;
    companion::TextToSpeech* TextToSpeech = nullptr;
    MicrofonesController* Microfones = nullptr;
    AudioSource* Voice = nullptr;
};

SpeechParts WireSpeech(Scene& scene, const SpeechWiringServices& services, const ConfigParts& config,
                       SpeechButtonNotification* notification, AudioOutputGroup& voiceOutput);

}  // namespace companion
