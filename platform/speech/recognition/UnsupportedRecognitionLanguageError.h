#pragma once
// Thrown by a recognizer factory's Create when its engine cannot recognise the configured language
// at all (no model for it is installed), so the app can tell the user so instead of retrying a
// recognizer that will only ever fail. A plain exception type.

#include <stdexcept>

namespace companion {

class UnsupportedRecognitionLanguageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace companion
