#pragma once
// The plain-record JSON form: every record that crosses the network or a store is one JSON object
// whose members are named exactly as the record's fields and written in field order. A record
// opts in with one macro at namespace scope, in the record's own namespace, after the struct:
//
//     struct ChatMessage { std::string content; std::string role; };
//     COMPANION_JSON_RECORD(ChatMessage, content, role)
//
//     std::string text = Json::Write(message);            // {"content":"Hi","role":"user"}
//     auto back = Json::Read<ChatMessage>(text);          // throws JsonError on bad input
//
// Field types: std::string, bool, signed and unsigned integers, float, double, enumerations with
// a fixed underlying type (as their number), nested records, std::vector of any of these,
// std::optional of any of these, and Json::Value for a member kept as raw JSON.
//
// Reading:
// - Members are matched by exact, case-sensitive name; members the record does not declare are
//   ignored; a missing member leaves the field as the record's default constructor set it (empty,
//   zero, or the field's own initializer).
// - null reads like a missing member, except for std::optional fields, where null gives an empty
//   optional. This lets a peer that writes null for an empty string or list be read.
// - A value of the wrong type ("content": 5), a fractional or out-of-range number for an integer
//   field, or a number beyond a float's range throws JsonError naming the member's path. Numbers
//   written as 3.0 are the integer 3: JSON does not tell the two apart.
// - Enumerations are read as any number that fits their underlying type; whether it names an
//   enumerator is the caller's check.
// - The top-level value must have the requested shape; a bare null is rejected.
// - Any byte sequence is safe to read: text that is not JSON (including invalid UTF-8) throws
//   JsonError, never crashes. Nesting depth costs heap, not stack.
//
// Writing:
// - Compact (no spaces), fields in record order, every field present. An empty std::optional is
//   written as null, so the set and order of members never depend on the values.
// - A float is written with the shortest decimal that reads back as the same float (0.7f is
//   written 0.7, not 0.699999988079071). A NaN or infinite number is written as null.
// - A string that is not valid UTF-8 throws JsonError: the output is always valid JSON.
//
// Thread rules: every function here is pure and may be called from any thread at once.

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/JsonError.h"

namespace companion::Json {

using Value = nlohmann::ordered_json;

namespace Detail {

template <class T>
struct RecordTag {};

template <class Record, class Member>
struct Field {
    std::string_view name;
    Member Record::*member;
};

template <class Record, class Member>
constexpr Field<Record, Member> MakeField(std::string_view name, Member Record::*member) noexcept {
    return {name, member};
}

// Where a value sits in the document, as a chain of stack frames; turned into text only when an
// error is thrown, so reading pays nothing for good messages.
struct Path {
    enum class Kind { Root, Member, Index };
    const Path* parent = nullptr;
    Kind kind = Kind::Root;
    std::string_view member;
    std::size_t index = 0;
};

std::string PathText(const Path& path);
[[noreturn]] void ThrowWrongType(const Path& path, std::string_view expected, const Value& found);
[[noreturn]] void ThrowOutOfRange(const Path& path, const Value& found, std::string_view target);
Value FloatToValue(float value);
Value Parse(std::string_view text);
std::string Dump(const Value& value);

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Brace-initialising an enumeration from its underlying type compiles only when the type is
// fixed; without one, numbers outside the enumerators' bit range would be undefined behaviour.
template <class E>
concept FixedEnum = std::is_enum_v<E> && requires {
    E{std::underlying_type_t<E>{}};
};

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

template <class T>
inline constexpr bool AlwaysFalse = false;

}  // namespace Detail

// A type declared with COMPANION_JSON_RECORD.
template <class T>
concept Record = requires {
    CompanionJsonFields(Detail::RecordTag<T>{});
};

namespace Detail {

template <Record T>
consteval bool HasUniqueFieldNames() {
    return std::apply(
        [](const auto&... field) {
            const std::array<std::string_view, sizeof...(field)> names{field.name...};
            for (std::size_t i = 0; i < names.size(); ++i) {
                for (std::size_t j = i + 1; j < names.size(); ++j) {
                    if (names[i] == names[j]) {
                        return false;
                    }
                }
            }
            return true;
        },
        CompanionJsonFields(RecordTag<T>{}));
}

inline const Value* FindMember(const Value& object, std::string_view name) {
    for (const auto& [key, value] : object.get_ref<const Value::object_t&>()) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

template <Integer I>
void ReadInteger(const Value& value, I& out, const Path& path) {
    constexpr std::string_view target = std::is_signed_v<I> ? (sizeof(I) == 8   ? "a 64-bit integer"
                                                               : sizeof(I) == 4 ? "a 32-bit integer"
                                                                                : "a small integer")
                                                            : (sizeof(I) == 8   ? "an unsigned 64-bit integer"
                                                               : sizeof(I) == 4 ? "an unsigned 32-bit integer"
                                                                                : "a small unsigned integer");
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (!std::in_range<I>(number)) {
            ThrowOutOfRange(path, value, target);
        }
        out = static_cast<I>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (!std::in_range<I>(number)) {
            ThrowOutOfRange(path, value, target);
        }
        out = static_cast<I>(number);
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // Both bounds are powers of two, so they are exact doubles and the comparison is exact.
        constexpr double low = static_cast<double>(std::numeric_limits<I>::min());
        constexpr double high = 2.0 * static_cast<double>(std::numeric_limits<I>::max() / 2 + 1);
        // Written so that NaN fails it too.
        if (!(number >= low && number < high)) {
            ThrowOutOfRange(path, value, target);
        }
        const auto whole = static_cast<I>(number);
        if (static_cast<double>(whole) != number) {
            ThrowWrongType(path, "an integer", value);
        }
        out = whole;
    } else {
        ThrowWrongType(path, "an integer", value);
    }
}

template <class T>
void ReadInto(const Value& value, T& out, const Path& path) {
    if constexpr (IsOptional<T>::value) {
        if (value.is_null()) {
            out.reset();
            return;
        }
        typename T::value_type inner{};
        ReadInto(value, inner, path);
        out = std::move(inner);
    } else {
        if (value.is_null()) {
            return;
        }
        if constexpr (std::same_as<T, Value>) {
            out = value;
        } else if constexpr (std::same_as<T, std::string>) {
            if (!value.is_string()) {
                ThrowWrongType(path, "a string", value);
            }
            out = value.get_ref<const std::string&>();
        } else if constexpr (std::same_as<T, bool>) {
            if (!value.is_boolean()) {
                ThrowWrongType(path, "true or false", value);
            }
            out = value.get<bool>();
        } else if constexpr (Integer<T>) {
            ReadInteger(value, out, path);
        } else if constexpr (std::same_as<T, float>) {
            if (!value.is_number()) {
                ThrowWrongType(path, "a number", value);
            }
            const double number = value.get<double>();
            if (number > static_cast<double>(std::numeric_limits<float>::max()) ||
                number < -static_cast<double>(std::numeric_limits<float>::max())) {
                ThrowOutOfRange(path, value, "a 32-bit float");
            }
            out = static_cast<float>(number);
        } else if constexpr (std::same_as<T, double>) {
            if (!value.is_number()) {
                ThrowWrongType(path, "a number", value);
            }
            out = value.get<double>();
        } else if constexpr (std::is_enum_v<T>) {
            static_assert(FixedEnum<T>, "a JSON enumeration needs a fixed underlying type (enum class X : int)");
            std::underlying_type_t<T> number{};
            ReadInteger(value, number, path);
            out = static_cast<T>(number);
        } else if constexpr (IsVector<T>::value) {
            if (!value.is_array()) {
                ThrowWrongType(path, "an array", value);
            }
            T list;
            list.reserve(value.size());
            std::size_t index = 0;
            for (const Value& item : value) {
                const Path itemPath{&path, Path::Kind::Index, {}, index++};
                typename T::value_type element{};
                ReadInto(item, element, itemPath);
                list.push_back(std::move(element));
            }
            out = std::move(list);
        } else if constexpr (Record<T>) {
            static_assert(HasUniqueFieldNames<T>(), "a JSON record lists a field twice");
            if (!value.is_object()) {
                ThrowWrongType(path, "an object", value);
            }
            std::apply(
                [&](const auto&... field) {
                    auto readField = [&](const auto& f) {
                        if (const Value* member = FindMember(value, f.name)) {
                            const Path memberPath{&path, Path::Kind::Member, f.name, 0};
                            ReadInto(*member, out.*(f.member), memberPath);
                        }
                    };
                    (readField(field), ...);
                },
                CompanionJsonFields(RecordTag<T>{}));
        } else {
            static_assert(AlwaysFalse<T>, "type has no plain-record JSON form; declare it with COMPANION_JSON_RECORD");
        }
    }
}

template <class T>
Value ToValueImpl(const T& value) {
    if constexpr (IsOptional<T>::value) {
        return value ? ToValueImpl(*value) : Value(nullptr);
    } else if constexpr (std::same_as<T, Value>) {
        return value;
    } else if constexpr (std::same_as<T, std::string> || std::same_as<T, bool>) {
        return Value(value);
    } else if constexpr (std::same_as<T, double>) {
        // JSON has no NaN or infinity; null is what the text would say anyway, so say it here too.
        return std::isfinite(value) ? Value(value) : Value(nullptr);
    } else if constexpr (Integer<T>) {
        if constexpr (std::is_signed_v<T>) {
            return Value(static_cast<std::int64_t>(value));
        } else {
            return Value(static_cast<std::uint64_t>(value));
        }
    } else if constexpr (std::same_as<T, float>) {
        return FloatToValue(value);
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(FixedEnum<T>, "a JSON enumeration needs a fixed underlying type (enum class X : int)");
        return ToValueImpl(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (IsVector<T>::value) {
        Value list = Value::array();
        for (const auto& item : value) {
            list.push_back(ToValueImpl(static_cast<const typename T::value_type&>(item)));
        }
        return list;
    } else if constexpr (Record<T>) {
        static_assert(HasUniqueFieldNames<T>(), "a JSON record lists a field twice");
        Value object = Value::object();
        // Field names are unique (checked above), so members are appended without the map's
        // search for an existing key.
        auto& members = object.get_ref<Value::object_t&>();
        std::apply(
            [&](const auto&... field) {
                members.reserve(sizeof...(field));
                (members.emplace_back(std::string(field.name), ToValueImpl(value.*(field.member))), ...);
            },
            CompanionJsonFields(RecordTag<T>{}));
        return object;
    } else {
        static_assert(AlwaysFalse<T>, "type has no plain-record JSON form; declare it with COMPANION_JSON_RECORD");
    }
}

}  // namespace Detail

// The JSON value of a record (or of any supported field type), members in field order.
template <class T>
Value ToValue(const T& value) {
    return Detail::ToValueImpl(value);
}

// Reads a value of type T from parsed JSON. Throws JsonError on a value of the wrong shape.
template <class T>
T FromValue(const Value& value) {
    const Detail::Path root;
    if constexpr (!Detail::IsOptional<T>::value) {
        if (value.is_null()) {
            Detail::ThrowWrongType(root, Record<T> ? "an object" : "a value", value);
        }
    }
    T out{};
    Detail::ReadInto(value, out, root);
    return out;
}

// Compact JSON text of a record. Throws JsonError when a string field is not valid UTF-8.
template <class T>
std::string Write(const T& value) {
    return Detail::Dump(ToValue(value));
}

// Reads a record from JSON text. Throws JsonError when the text is not JSON or a value has the
// wrong type; never crashes, whatever the bytes.
template <class T>
T Read(std::string_view text) {
    return FromValue<T>(Detail::Parse(text));
}

}  // namespace companion::Json

// Applies a macro to each argument, separated by commas. The nested expansions rescan the list
// enough times for records of up to 256 fields.
#define COMPANION_JSON_PARENS ()
#define COMPANION_JSON_EXPAND(...) \
    COMPANION_JSON_EXPAND4(COMPANION_JSON_EXPAND4(COMPANION_JSON_EXPAND4(COMPANION_JSON_EXPAND4(__VA_ARGS__))))
#define COMPANION_JSON_EXPAND4(...) \
    COMPANION_JSON_EXPAND3(COMPANION_JSON_EXPAND3(COMPANION_JSON_EXPAND3(COMPANION_JSON_EXPAND3(__VA_ARGS__))))
#define COMPANION_JSON_EXPAND3(...) \
    COMPANION_JSON_EXPAND2(COMPANION_JSON_EXPAND2(COMPANION_JSON_EXPAND2(COMPANION_JSON_EXPAND2(__VA_ARGS__))))
#define COMPANION_JSON_EXPAND2(...) \
    COMPANION_JSON_EXPAND1(COMPANION_JSON_EXPAND1(COMPANION_JSON_EXPAND1(COMPANION_JSON_EXPAND1(__VA_ARGS__))))
#define COMPANION_JSON_EXPAND1(...) __VA_ARGS__
#define COMPANION_JSON_FOR_EACH(macro, ...) \
    __VA_OPT__(COMPANION_JSON_EXPAND(COMPANION_JSON_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define COMPANION_JSON_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(, COMPANION_JSON_FOR_EACH_AGAIN COMPANION_JSON_PARENS(macro, __VA_ARGS__))
#define COMPANION_JSON_FOR_EACH_AGAIN() COMPANION_JSON_FOR_EACH_STEP

#define COMPANION_JSON_FIELD(field) ::companion::Json::Detail::MakeField(#field, &CompanionJsonRecordType::field)

// Declares the plain-record JSON form of Type: its fields, in the order they are written. Place it
// at namespace scope in Type's own namespace (it is found by argument-dependent lookup).
#define COMPANION_JSON_RECORD(Type, ...)                                                                       \
    [[maybe_unused]] constexpr auto CompanionJsonFields(::companion::Json::Detail::RecordTag<Type>) noexcept { \
        using CompanionJsonRecordType [[maybe_unused]] = Type;                                                 \
        return ::std::make_tuple(COMPANION_JSON_FOR_EACH(COMPANION_JSON_FIELD, __VA_ARGS__));                  \
    }
