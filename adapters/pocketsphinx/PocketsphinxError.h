#pragma once
// A failure of the pocketsphinx engine: no model for a language, a model it could not load, audio
// in a format it cannot take. The message says which, in words a log reader understands.
// A plain value.

#include <stdexcept>

namespace companion {

class PocketsphinxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
