#pragma once
// Continuous recognition through the speech service's short-audio REST interface. The service takes
// one utterance per request, so the recognizer finds the utterances itself: its thread reads the
// push stream in 20 ms frames and a VoiceActivityDetector finds where speech starts and ends. At the
// start of speech (SpeechStartDetected) it opens a POST to the region's recognition address
// (?language=..&format=detailed&profanity=..) with "Expect: 100-continue", and sends the utterance
// once, as it is spoken, as 16 kHz 16-bit mono WAV in chunked transfer encoding, starting 300 ms
// before the detected start. Of each pause only the first 100 ms go out at once; the rest is sent
// when speech resumes, so the half second of silence that ends an utterance is never uploaded. At
// the end of speech, at a stop, at the end of a closed stream or after 60 s of audio (the most the
// interface takes) it ends the body, so the answer follows its last byte, and gives the answer as
// the utterance's one Recognized event (NoMatch when the service heard no words), then
// SpeechEndDetected. The short-audio interface has no partial hypotheses, so this recognizer raises
// no Recognizing events.
// A failed exchange, or an answer that is not a recognition result (see
// CloudSpeechRecognitionAnswer; an answer over 64 KiB is refused as it arrives), gives Canceled with
// reason Error and the code and details of CloudSpeechError (ServiceError for a bad answer), drops
// what is left of that press in the stream and ends the session; the next start begins afresh.
// The end of a closed stream gives Canceled with reason EndOfStream.
//
// Thread rules: as for every SpeechRecognizer (platform/speech/recognition/SpeechRecognizer.h). The
// sessions run on a RecognitionSessionThread, whose state lives apart from this object, so the
// recognizer may be destroyed from one of its own handlers. The key is held in memory only and
// never logged.

#include <memory>
#include <string>

#include "adapters/cloudspeech/CloudSpeechOptions.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "platform/speech/recognition/RecognitionSessionThread.h"
#include "platform/speech/recognition/SpeechRecognizer.h"

namespace companion {

class CloudSpeechRecognizer final : public SpeechRecognizer {
public:
    // Throws std::invalid_argument for a region that is not a region name.
    CloudSpeechRecognizer(const SpeechConfig& config, CloudSpeechOptions options,
                          std::shared_ptr<PushAudioInputStream> stream);
    ~CloudSpeechRecognizer() override;

    Task<void> StartContinuousRecognitionAsync() override;
    Task<void> StopContinuousRecognitionAsync() override;

private:
    class Core;
    RecognitionSessionThread sessions_;
};

}  // namespace companion
