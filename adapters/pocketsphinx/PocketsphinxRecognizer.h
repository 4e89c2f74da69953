#pragma once
// Continuous speech recognition on the device with pocketsphinx. The recognizer has one thread of
// its own: it loads the model for its language as soon as it is created (so a press never waits for
// the load on the main thread), and while a session runs it reads the push stream, feeds the
// decoder and raises the events:
// - pocketsphinx's voice activity detection gives SpeechStartDetected when speech begins and, when
//   it ends, the phrase's final Recognized (NoMatch when no words were recognised) followed by
//   SpeechEndDetected; each phrase is one utterance of the decoder;
// - while speech goes on, a changed hypothesis gives Recognizing, with the time since the start of
//   the phrase as its duration;
// - the end of a closed stream finishes the phrase in progress and gives Canceled with reason
//   EndOfStream; a language without an installed model, a model that does not load or a stream in
//   another format than 16 kHz 16-bit PCM give Canceled with reason Error and details saying so.
// Stopping first reads what was written to the stream before the stop, then finishes the phrase in
// progress (its Recognized and SpeechEndDetected come before the stop's task completes). Streams of
// several channels are mixed down to one.
//
// Thread rules: as for every SpeechRecognizer (see platform/speech/recognition/SpeechRecognizer.h).
// The sessions run on a RecognitionSessionThread, whose state lives apart from this object, so the
// recognizer may even be destroyed from one of its own handlers: the thread then finishes that
// event and ends without raising more.

#include <memory>
#include <string>

#include "adapters/pocketsphinx/PocketsphinxOptions.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "platform/speech/recognition/RecognitionSessionThread.h"
#include "platform/speech/recognition/SpeechRecognizer.h"

namespace companion {

class PocketsphinxRecognizer final : public SpeechRecognizer {
public:
    PocketsphinxRecognizer(PocketsphinxOptions options, std::string language,
                           std::shared_ptr<PushAudioInputStream> stream);
    ~PocketsphinxRecognizer() override;

    Task<void> StartContinuousRecognitionAsync() override;
    Task<void> StopContinuousRecognitionAsync() override;

private:
    class Core;
    RecognitionSessionThread sessions_;
};

}  // namespace companion
