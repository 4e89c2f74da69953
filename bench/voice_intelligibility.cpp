// How well the local voices are understood, measured rather than judged by taste: twenty of the
// companion's answers, each with its feeling's speaking style, are spoken by every avatar in the
// app's English voice (flite, the avatars' scene data) and in espeak-ng's (the engine English used
// before), brought to 16 kHz (libsamplerate), recognised by pocketsphinx (the app's model and
// passes) and scored by word error rate against the answer's text. espeak-ng is the reference in
// the same run.
//
// flite's excitation noise differs from run to run, so the whole set is spoken ROUNDS times
// (default 3, env COMPANION_VOICE_ROUNDS): each engine's WER is given as the median of the rounds
// with their range, beside the median and quartiles of the per-answer WER. Plain output, one line
// per engine and avatar. Given Google Benchmark's arguments (CI's one brief pass over every
// benchmark), it speaks two answers once, to show that it still runs.

#include <samplerate.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "adapters/espeak/EspeakSpeechSynthesizerFactory.h"
#include "adapters/flite/FliteSpeechSynthesizerFactory.h"
#include "adapters/pocketsphinx/PocketsphinxDecoder.h"
#include "adapters/pocketsphinx/PocketsphinxModel.h"
#include "app/CompanionScene.h"
#include "speech/TextToSpeech.h"
#include "speech/WavUtility.h"

namespace {

using namespace companion;

// One spoken test case. The feeling only picks the speaking style of the SSML, while the text is
// both what is spoken and the reference the recognised words are scored against.
struct Answer {
    ResponseFeeling feeling;
    // Must hold at least one word, since the per-answer error rate divides by the number of
    // reference words.
    const char* text;
};

// Answers as the chat model gives them: everyday words, a question back, now and then a number.
const Answer Answers[] = {
    {ResponseFeeling::Greetings, "Hello again! It is so nice to hear your voice this morning."},
    {ResponseFeeling::Happy, "That is wonderful news, I am really happy for you."},
    {ResponseFeeling::Upset, "I am sorry to hear that. It sounds like a hard day."},
    {ResponseFeeling::Excited, "Wow, a trip to the mountains! When are you leaving?"},
    {ResponseFeeling::Surprised, "Really? I did not expect that at all."},
    {ResponseFeeling::Bored, "We could talk about something else if you like."},
    {ResponseFeeling::LOL, "Ha, that is the funniest thing I have heard all week."},
    {ResponseFeeling::Shy, "Oh, thank you. That is very kind of you to say."},
    {ResponseFeeling::Flirty, "You always know how to make me smile."},
    {ResponseFeeling::Confident, "You can do this. You have prepared for it for weeks."},
    {ResponseFeeling::Explaining,
     "A rainbow appears when sunlight passes through drops of water and splits into its colours."},
    {ResponseFeeling::Neutral, "I think the weather will be better tomorrow afternoon."},
    {ResponseFeeling::Dance, "Let us dance! Put on your favourite song."},
    {ResponseFeeling::Neutral, "Did you sleep well last night?"},
    {ResponseFeeling::Happy, "I love that idea. Let us try it together."},
    {ResponseFeeling::Explaining, "Drink a glass of water, take a short walk and then try again."},
    {ResponseFeeling::Upset, "I understand. Sometimes things do not go the way we hoped."},
    {ResponseFeeling::Greetings, "Good evening! How was your work today?"},
    {ResponseFeeling::Confident, "Three good reasons are enough to make a decision."},
    {ResponseFeeling::Neutral, "Tell me more about your family, I would like to know them."},
};

// Splits text into lower-case words so that case and punctuation never count as errors: "Ha, that"
// gives "ha" and "that". Apostrophes stay inside a word, and words are later compared literally,
// so "three" heard as "3" would be an error. The answer and the recogniser's hypothesis both go
// through here, which keeps the two sides comparable.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, so no separate flush is needed after the loop.
    for (const char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Word-level edit distance (insertions, deletions and substitutions cost 1 each), keeping a single
// row of the table. After pass i, row[j] is the cost of turning the first i reference words into
// the first j heard ones. For "good day" heard as "good", the row goes from [0, 1] to [1, 0] to
// [2, 1], so the result is 1.
std::size_t Edits(const std::vector<std::string>& reference, const std::vector<std::string>& heard) {
    std::vector<std::size_t> row(heard.size() + 1);
    // With no reference words, each heard word is an insertion. An empty hypothesis leaves only
    // row[0], which ends as the number of reference words.
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            // Saved before the overwrite, because the next column needs this value of the previous
            // row as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (reference[i - 1] != heard[j - 1] ? 1 : 0)});
            diagonal = above;
        }
    }
    return row.back();
}

// Brings a clip to the decoder's 16 kHz, 16-bit form, treating the samples as one channel. Throws
// if libsamplerate reports an error.
std::vector<std::int16_t> At16kHz(const AudioClipData& clip) {
    // Room for the converted length plus 64 spare frames: one second at 22050 Hz gives 16000 + 64.
    std::vector<float> out(static_cast<std::size_t>(clip.data.size() * 16000.0 / clip.sampleRate) + 64);
    SRC_DATA data{};
    data.data_in = clip.data.data();
    data.input_frames = static_cast<long>(clip.data.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = 16000.0 / clip.sampleRate;
    if (clip.sampleRate != 16000) {
        if (const int error = src_simple(&data, SRC_SINC_BEST_QUALITY, 1); error != 0)
            throw std::runtime_error(src_strerror(error));
        // Cuts the buffer to the frames actually produced, or the unused zeros would reach the
        // recogniser as trailing silence.
        out.resize(static_cast<std::size_t>(data.output_frames_gen));
    } else {
        out = clip.data;
    }
    std::vector<std::int16_t> samples(out.size());
    // Resampling can overshoot the range of -1 to 1, and converting a float that does not fit into
    // int16 is undefined, so the clamp comes first. Full scale maps to 32767 and -32767.
    for (std::size_t i = 0; i < out.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp(out[i], -1.0f, 1.0f) * 32767.0f);
    return samples;
}

// Percentile with linear interpolation between neighbours, p from 0 to 1. For 10, 20, 30, 40 and p
// = 0.25 the position is 0.75, giving 17.5. The values must not be empty, as size() - 1 would
// wrap. They are taken by copy, so sorting leaves the caller's order alone.
double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double at = p * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(at);
    // At p = 1 there is no upper neighbour, so the last value stands in for it.
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

// Results of one engine with one avatar, and also, merged, of one engine over all avatars. Error
// rates are percentages; both times add up over all rounds.
struct Score {
    std::vector<double> roundWer;   // pooled over the answers, per round
    std::vector<double> answerWer;  // per answer, all rounds
    double seconds = 0.0;           // audio spoken
    double synthesis = 0.0;         // time to synthesise it
};

}  // namespace

int main(int argc, char** argv) {
    const bool brief = argc > 1 && std::string(argv[1]).rfind("--benchmark_", 0) == 0;
    const char* roundsText = std::getenv("COMPANION_VOICE_ROUNDS");
    // A setting that is not a number reads as 0 and is raised to 1, so every list of scores has at
    // least one entry.
    const int rounds = brief ? 1 : roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 3;
    const std::size_t answers = brief ? 2 : std::size(Answers);
    const auto model = PocketsphinxModel::ForLanguage("/usr/share/pocketsphinx/model", "en-us");
    // The flat-lexicon pass is off and the best-path pass on.
    PocketsphinxDecoder decoder(model, false, true);

    // Maps each avatar's voice name to its flite voice; the same voice name is later put into the
    // SSML.
    FliteVoiceBook book;
    for (const SceneAvatar& avatar : CompanionScene::Avatars())
        book.emplace_back(avatar.voiceName, avatar.englishVoice);
    FliteSpeechSynthesizerFactory flite(book);
    EspeakSpeechSynthesizerFactory espeak;
    struct Engine {
        const char* name;
        SpeechSynthesizerFactory* factory;
    };
    const Engine engines[] = {{"espeak-ng", &espeak}, {"flite", &flite}};

    std::printf("%-10s %-7s %6s %16s %22s %8s %8s\n", "engine", "avatar", "words", "WER% med [range]",
                "per-answer WER% p25/50/75", "audio_s", "rtf");
    std::map<std::string, Score> overall;
    for (const Engine& engine : engines) {
        auto synthesizer = engine.factory->Create(SpeechConfig::FromSubscription("unused", "local"));
        for (const SceneAvatar& avatar : CompanionScene::Avatars()) {
            Score score;
            std::size_t words = 0;
            for (int round = 0; round < rounds; ++round) {
                std::size_t errors = 0;
                // Reset each round, so the printed count is that of one round. The texts are
                // fixed, so it is the same in every round.
                words = 0;
                for (std::size_t a = 0; a < answers; ++a) {
                    const Answer& answer = Answers[a];
                    // The clock covers building the SSML and waiting for the finished audio, and
                    // stops before WAV decoding, resampling and recognition, which are not the
                    // engine's cost.
                    const auto started = std::chrono::steady_clock::now();
                    auto task = synthesizer->SpeakSsmlAsync(TextToSpeech::BuildSsml(
                        avatar.voiceName, TextToSpeech::FeelingToSpeakingSyle(answer.feeling), answer.text));
                    task.Wait(std::chrono::seconds(60));
                    const auto result = std::move(task).Get();
                    score.synthesis +=
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                    // One failed answer ends the whole run, as an error rate over fewer answers
                    // would not compare with the other lines.
                    if (result.Reason != SynthesisResultReason::SynthesizingAudioCompleted) {
                        std::fprintf(stderr, "%s could not speak: %s\n", engine.name,
                                     result.CancellationDetails.ErrorDetails.c_str());
                        return 1;
                    }
                    const AudioClipData clip = WavUtility::ToAudioClipData(result.AudioData, "wav");
                    score.seconds += static_cast<double>(clip.data.size()) / clip.sampleRate;
                    const auto samples = At16kHz(clip);
                    decoder.StartUtterance();
                    // Feeds 64 ms at a time, the last piece shorter: 2500 samples go in as 1024,
                    // 1024 and 452.
                    for (std::size_t at = 0; at < samples.size(); at += 1024) {
                        decoder.Process(std::span<const std::int16_t>(
                            samples.data() + at, std::min<std::size_t>(1024, samples.size() - at)));
                    }
                    const auto reference = Words(answer.text);
                    const std::size_t edits = Edits(reference, Words(decoder.EndUtterance()));
                    errors += edits;
                    words += reference.size();
                    // Can exceed 100 when the recogniser hears more words than were spoken.
                    score.answerWer.push_back(100.0 * static_cast<double>(edits) /
                                              static_cast<double>(reference.size()));
                }
                // Pooled by words, so long answers weigh more: 1 error in 5 words and 0 in 15 give
                // 5%, not the 10% that averaging the two rates would.
                score.roundWer.push_back(100.0 * static_cast<double>(errors) / static_cast<double>(words));
            }
            auto& all = overall[engine.name];
            // Each avatar's rounds stay separate values, so the engine's median and range run over
            // avatars times rounds.
            all.roundWer.insert(all.roundWer.end(), score.roundWer.begin(), score.roundWer.end());
            all.answerWer.insert(all.answerWer.end(), score.answerWer.begin(), score.answerWer.end());
            all.seconds += score.seconds;
            all.synthesis += score.synthesis;
            // Audio is shown per round. The real-time factor divides totals over all rounds; below
            // 1 means synthesis is faster than playback.
            std::printf("%-10s %-7s %6zu %6.1f [%4.1f-%4.1f] %10.0f/%3.0f/%3.0f %8.1f %8.3f\n", engine.name,
                        avatar.name.c_str(), words, Percentile(score.roundWer, 0.5),
                        *std::min_element(score.roundWer.begin(), score.roundWer.end()),
                        *std::max_element(score.roundWer.begin(), score.roundWer.end()),
                        Percentile(score.answerWer, 0.25), Percentile(score.answerWer, 0.5),
                        Percentile(score.answerWer, 0.75), score.seconds / rounds, score.synthesis / score.seconds);
        }
    }
    // Printed in the map's name order. The word column stays blank, and the audio is one round
    // summed over all avatars.
    for (const auto& [name, score] : overall) {
        std::printf("%-10s %-7s %6s %6.1f [%4.1f-%4.1f] %10.0f/%3.0f/%3.0f %8.1f %8.3f\n", name.c_str(), "all", "",
                    Percentile(score.roundWer, 0.5), *std::min_element(score.roundWer.begin(), score.roundWer.end()),
                    *std::max_element(score.roundWer.begin(), score.roundWer.end()), Percentile(score.answerWer, 0.25),
                    Percentile(score.answerWer, 0.5), Percentile(score.answerWer, 0.75), score.seconds / rounds,
                    score.synthesis / score.seconds);
    }
    return 0;
}
