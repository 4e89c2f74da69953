#pragma once
// A continuous speech recognizer as a speech service client library offers it: it reads the audio
// of its push stream from the start of continuous recognition until the stop, and reports what it
// hears through seven events:
// - SessionStarted / SessionStopped: a recognition session began or ended;
// - SpeechStartDetected / SpeechEndDetected: voice activity began or ended;
// - Recognizing: a partial hypothesis of the phrase being spoken, with its duration so far;
// - Recognized: a final phrase (NoMatch when no words were recognised in it);
// - Canceled: recognition ended by itself, on an error (with details) or at the end of the stream.
// Implementations: the pocketsphinx adapter (adapters/pocketsphinx) and the test double
// (tests/doubles/recognition).
//
// Thread rules: the events are raised on a thread of the recognizer, never on the caller's, one at
// a time and in order; handlers must accept that thread and must not block on the thread that
// destroys the recognizer. Start and Stop may be called from any thread, also from inside an event
// handler; their tasks complete on the recognizer's thread (or at once when there is nothing to
// do). Failures of the engine are Canceled events, not exceptions. Destroying the recognizer stops
// recognition; once the destructor has returned no handler is running or will run, except when it
// is destroyed on its own thread (from a handler), where the handler in progress finishes.

#include "platform/async/Event.h"
#include "platform/async/Task.h"
#include "platform/speech/recognition/RecognitionEventArgs.h"
#include "platform/speech/recognition/SessionEventArgs.h"
#include "platform/speech/recognition/SpeechRecognitionCanceledEventArgs.h"
#include "platform/speech/recognition/SpeechRecognitionEventArgs.h"

namespace companion {

class SpeechRecognizer {
public:
    SpeechRecognizer() = default;
    SpeechRecognizer(const SpeechRecognizer&) = delete;
    SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;
    virtual ~SpeechRecognizer() = default;

    Event<const SpeechRecognitionEventArgs&> Recognizing;
    Event<const SpeechRecognitionEventArgs&> Recognized;
    Event<const SpeechRecognitionCanceledEventArgs&> Canceled;
    Event<const SessionEventArgs&> SessionStarted;
    Event<const SessionEventArgs&> SessionStopped;
    Event<const RecognitionEventArgs&> SpeechStartDetected;
    Event<const RecognitionEventArgs&> SpeechEndDetected;

    // Completes once the session has started (a second start while running completes at once).
    virtual Task<void> StartContinuousRecognitionAsync() = 0;
    // Completes once the session has stopped (at once when none runs). A phrase in progress is
    // finished first: its Recognized and SpeechEndDetected events come before the task completes.
    virtual Task<void> StopContinuousRecognitionAsync() = 0;
};

}  // namespace companion
