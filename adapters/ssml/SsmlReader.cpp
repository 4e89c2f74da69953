/*
 * Parses an SSML string into a libxml2 tree and copies the voice name, style and text out of it
 * into an SsmlSpeech. Read rejects a document by throwing before it extracts anything; after that,
 * a missing voice or style just leaves its field empty. The tree, the parser context and the
 * strings libxml2 allocates are held by unique_ptr with the deleters here, so a throw frees them
 * too.
 */
#include "adapters/ssml/SsmlReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <string>

#include "adapters/ssml/SsmlError.h"

namespace companion {

namespace {

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct XmlCharDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

// Compares the namespace URI, not the prefix, so a document may bind a prefix of its own choice;
// an element in no namespace does not match.
bool IsElement(const xmlNode* node, std::string_view name, std::string_view ns) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE || node->ns == nullptr) return false;
    return name == reinterpret_cast<const char*>(node->name) && ns == reinterpret_cast<const char*>(node->ns->href);
}

// Searches depth first in document order, leaving out the starting node itself, and returns null
// when nothing matches.
const xmlNode* FindElement(const xmlNode* under, std::string_view name, std::string_view ns) {
    for (const xmlNode* child = under->children; child != nullptr; child = child->next) {
        if (IsElement(child, name, ns)) return child;
        if (const xmlNode* found = FindElement(child, name, ns)) return found;
    }
    return nullptr;
}

std::string Attribute(const xmlNode* element, const char* name) {
    std::unique_ptr<xmlChar, XmlCharDeleter> value(xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name)));
    return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

std::string Trimmed(std::string text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin])) ++begin;
    // In text of white space alone begin has already reached the size, so end stops there too and
    // the result is empty.
    std::size_t end = text.size();
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

void SsmlReader::Prepare() { xmlInitParser(); }

SsmlSpeech SsmlReader::Read(std::string_view ssml) {
    if (ssml.size() > static_cast<std::size_t>(INT_MAX)) throw SsmlError("The SSML document is too large.");
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
    if (!context) throw SsmlError("The SSML parser could not be created.");
    // NOERROR and NOWARNING only silence libxml2's printing; the error stays in the context and
    // goes into the exception below.
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlCtxtReadMemory(context.get(), ssml.data(), static_cast<int>(ssml.size()), "speech.ssml", "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        std::string message = error != nullptr && error->message != nullptr ? Trimmed(error->message) : "unknown error";
        throw SsmlError("The SSML document is not well-formed: " + message);
    }
    if (document->intSubset != nullptr || document->extSubset != nullptr) {
        throw SsmlError("The SSML document declares a DTD.");
    }
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (!IsElement(root, "speak", SynthesisNamespace)) {
        throw SsmlError("The SSML document has no speak element in the synthesis namespace.");
    }

    SsmlSpeech speech;
    const xmlNode* voice = FindElement(root, "voice", SynthesisNamespace);
    // Searching from the first voice keeps the style and text of a later one out of the result;
    // without a voice the whole speak element is used.
    const xmlNode* textRoot = voice != nullptr ? voice : root;
    if (voice != nullptr) speech.voiceName = Attribute(voice, "name");
    if (const xmlNode* style = FindElement(textRoot, "express-as", AzureNamespace)) {
        speech.style = Attribute(style, "style");
    }
    // Nested text is gathered too: an express-as holding "Hi" followed by " there" gives "Hi
    // there".
    std::unique_ptr<xmlChar, XmlCharDeleter> text(xmlNodeGetContent(textRoot));
    if (text) speech.text = Trimmed(reinterpret_cast<const char*>(text.get()));
    return speech;
}

}  // namespace companion
