/*
 * Sends one text through the SSML that TextToSpeech builds and back through SsmlReader, so
 * escaping and unescaping are checked against each other. Hand-written documents then cover a
 * voice without a style and the inputs that must end in an SsmlError.
 */
#include "adapters/ssml/SsmlReader.h"

#include <gtest/gtest.h>

#include <string>

#include "adapters/ssml/SsmlError.h"
#include "speech/TextToSpeech.h"

namespace companion {
namespace {

TEST(SsmlReaderTest, ReadsVoiceStyleAndTheUnescapedText) {
    // The literal closing voice tag would end the element early if it were inserted raw, so
    // equality below needs both the escape and the unescape.
    const std::string text = "Tom & Jerry say \"<hi>\" and 'bye' </voice>";
    const SsmlSpeech speech = SsmlReader::Read(TextToSpeech::BuildSsml("es-ES-LaiaNeural", "Whispering", text));
    EXPECT_EQ(speech.voiceName, "es-ES-LaiaNeural");
    EXPECT_EQ(speech.style, "Whispering");
    EXPECT_EQ(speech.text, text);

    const SsmlSpeech plain = SsmlReader::Read(
        "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis'><voice name='v'> just words "
        "</voice></speak>");
    // A missing style reads as an empty string, and the spaces beside the voice tags are trimmed.
    EXPECT_EQ(plain.style, "");
    EXPECT_EQ(plain.text, "just words");
}

TEST(SsmlReaderTest, RefusesWhatIsNotASpeakDocumentOrDeclaresADtd) {
    for (const std::string& ssml : {
             std::string("<speak"),
             std::string("<speak version='1.0'><voice name='v'>hi</voice></speak>"),
             std::string("<other xmlns='http://www.w3.org/2001/10/synthesis'/>"),
             std::string(
                 "<!DOCTYPE speak [<!ENTITY x 'boom'>]><speak xmlns='http://www.w3.org/2001/10/synthesis'>&x;</speak>"),
             std::string("<speak xmlns='http://www.w3.org/2001/10/synthesis'>\x01</speak>"),
         }) {
        // In order: a cut-off tag, no namespace, a wrong root, a DTD, and a control character XML
        // 1.0 forbids.
        EXPECT_THROW(SsmlReader::Read(ssml), SsmlError) << ssml;
    }
}

}  // namespace
}  // namespace companion
