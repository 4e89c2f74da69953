#pragma once
// Composite formatting with .NET's rules, for texts that come from the backend or the scene and
// are written in .NET's format syntax:
//   "{index[,alignment][:format]}"   an item; index is a decimal number, a space may follow it
//                                    and the alignment; the alignment pads with spaces to its
//                                    width in UTF-16 units, on the left, or on the right when it
//                                    is negative; the format is passed to the argument (see
//                                    FormatArgument.h) and may not contain braces
//   "{{" and "}}"                    a literal brace
// Anything else that holds a brace is not a valid format string and throws FormatError: a lone
// "{" or "}", an index that is not a number or has no argument, a malformed alignment, an item
// that does not end with "}". Nothing is written for a format string that fails.
// Stateless; safe from any thread.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/FormatArgument.h"

namespace companion {

class TextFormat {
public:
    template <class... Args>
    static std::string Format(std::string_view format, const Args&... args) {
        const FormatArgument arguments[] = {FormatArgument(args)..., FormatArgument(std::string_view())};
        return FormatArguments(format, std::span<const FormatArgument>(arguments, sizeof...(Args)));
    }

    static std::string FormatArguments(std::string_view format, std::span<const FormatArgument> arguments);

    // The text with every "{" written as "{{" and every "}" as "}}", so that inserted into a format
    // string it reads literally.
    static std::string Escape(std::string_view text);
};

}  // namespace companion
