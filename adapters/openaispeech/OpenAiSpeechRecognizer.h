#pragma once
// Continuous recognition through an OpenAI-compatible transcription route (whisper.cpp's server,
// faster-whisper servers, the OpenAI audio API): POST {base}/audio/transcriptions takes one whole
// utterance per request, so the recognizer finds the utterances itself. Its thread reads the push
// stream in 20 ms frames and the VoiceActivityDetector finds where speech starts and ends. At the
// start of speech it raises SpeechStartDetected and keeps the audio, from 300 ms before the
// detected start; at the end of speech, at a stop (the user released the button: everything is
// said) or at the end of a closed stream it sends the utterance as a multipart form (`file` a
// 16 kHz mono 16-bit WAV, `model`, `language` as ISO-639-1 from the recognition language: en, ro,
// es; `response_format` json) and gives the answer's `text` as the utterance's one Recognized event
// (NoMatch when it is empty or only a bracketed non-speech mark such as "[BLANK_AUDIO]"), then
// SpeechEndDetected. There are no partial hypotheses (Recognizing): the route has none.
//
// A failed exchange (see OpenAiSpeechError), an answer that is not JSON with a text or is larger
// than the limit, gives Canceled with reason Error and its code and details, and ends the session;
// the next start begins a new one. The end of a closed stream gives Canceled with reason EndOfStream.
//
// Thread rules: as for every SpeechRecognizer (platform/speech/recognition/SpeechRecognizer.h). The
// sessions run on a RecognitionSessionThread, whose state lives apart from this object, so the
// recognizer may be destroyed from one of its own handlers; destroying it aborts an exchange in
// flight. The key is held in memory only and never logged.

#include <memory>
#include <string>
#include <string_view>

#include "adapters/openaispeech/OpenAiSpeechOptions.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/recognition/PushAudioInputStream.h"
#include "platform/speech/recognition/RecognitionSessionThread.h"
#include "platform/speech/recognition/SpeechRecognizer.h"

namespace companion {

class OpenAiSpeechRecognizer final : public SpeechRecognizer {
public:
    OpenAiSpeechRecognizer(const SpeechConfig& config, OpenAiSpeechOptions options,
                           std::shared_ptr<PushAudioInputStream> stream);
    ~OpenAiSpeechRecognizer() override;

    Task<void> StartContinuousRecognitionAsync() override;
    Task<void> StopContinuousRecognitionAsync() override;

    // "es-ES" -> "es", "en-us" -> "en"; empty for an empty code (the server then detects it).
    static std::string TranscriptionLanguage(std::string_view recognitionLanguage);

private:
    class Core;
    RecognitionSessionThread sessions_;
};

}  // namespace companion
