#include "backend/ChatRequestReader.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace companion {

namespace {

// The events of one chat request. Every callback returns false to stop at the first thing the
// plain shape does not allow; the caller then falls back to Json::Read.
class ChatRequestEvents final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit ChatRequestEvents(ChatRequest& out) : out_(out) {}

    bool Done() const { return state_ == State::Done; }

    bool null() override { return Scalar(Kind::Null, nullptr); }
    bool boolean(bool) override { return Scalar(Kind::Other, nullptr); }
    bool number_integer(number_integer_t) override { return Scalar(Kind::Other, nullptr); }
    bool number_unsigned(number_unsigned_t) override { return Scalar(Kind::Other, nullptr); }
    bool number_float(number_float_t, const string_t&) override { return Scalar(Kind::Other, nullptr); }
    bool string(string_t& value) override { return Scalar(Kind::String, &value); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        switch (state_) {
            case State::Start:
                state_ = State::RootKey;
                return true;
            case State::RootValue:
                if (member_ != Member::Unknown) return false;
                skipDepth_ = 1;
                return true;
            case State::MessageList:
                messages_->emplace_back();
                messageSeen_ = 0;
                state_ = State::MessageKey;
                return true;
            case State::MessageValue:
                if (messageMember_ != MessageMember::Unknown) return false;
                skipDepth_ = 1;
                return true;
            default:
                return false;
        }
    }

    bool end_object() override {
        if (skipDepth_ > 0) {
            return EndSkipped();
        }
        if (state_ == State::RootKey) {
            state_ = State::Done;
            return true;
        }
        if (state_ == State::MessageKey) {
            state_ = State::MessageList;
            return true;
        }
        return false;
    }

    bool start_array(std::size_t) override {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        if (state_ == State::RootValue) {
            switch (member_) {
                case Member::ChatMessages:
                case Member::FeelingsChats:
                    messages_ = member_ == Member::ChatMessages ? &out_.chatMessages : &out_.FeelingsChats;
                    state_ = State::MessageList;
                    return true;
                case Member::Stop:
                    state_ = State::StopList;
                    return true;
                case Member::Unknown:
                    skipDepth_ = 1;
                    return true;
                case Member::QuotedName:
                    return false;
            }
        }
        if (state_ == State::MessageValue && messageMember_ == MessageMember::Unknown) {
            skipDepth_ = 1;
            return true;
        }
        return false;
    }

    bool end_array() override {
        if (skipDepth_ > 0) {
            return EndSkipped();
        }
        if (state_ == State::MessageList || state_ == State::StopList) {
            state_ = State::RootKey;
            return true;
        }
        return false;
    }

    bool key(string_t& name) override {
        if (skipDepth_ > 0) {
            return true;
        }
        if (state_ == State::RootKey) {
            member_ = name == "chatMessages"    ? Member::ChatMessages
                      : name == "FeelingsChats" ? Member::FeelingsChats
                      : name == "stop"          ? Member::Stop
                      : name == "quotedName"    ? Member::QuotedName
                                                : Member::Unknown;
            state_ = State::RootValue;
            return member_ == Member::Unknown || FirstTime(rootSeen_, static_cast<unsigned>(member_));
        }
        if (state_ == State::MessageKey) {
            messageMember_ = name == "content" ? MessageMember::Content
                             : name == "role"  ? MessageMember::Role
                                               : MessageMember::Unknown;
            state_ = State::MessageValue;
            return messageMember_ == MessageMember::Unknown ||
                   FirstTime(messageSeen_, static_cast<unsigned>(messageMember_));
        }
        return false;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class State { Start, RootKey, RootValue, MessageList, MessageKey, MessageValue, StopList, Done };
    enum class Member : unsigned { ChatMessages, FeelingsChats, Stop, QuotedName, Unknown };
    enum class MessageMember : unsigned { Content, Role, Unknown };
    enum class Kind { Null, String, Other };

    // A member named twice is left to Json::Read, which has its own rule for it; unknown members
    // may repeat, since they are skipped either way.
    static bool FirstTime(unsigned& seen, unsigned member) {
        const unsigned bit = 1u << member;
        if ((seen & bit) != 0) return false;
        seen |= bit;
        return true;
    }

    bool EndSkipped() {
        if (--skipDepth_ == 0) {
            state_ = state_ == State::RootValue ? State::RootKey : State::MessageKey;
        }
        return true;
    }

    bool Scalar(Kind kind, string_t* value) {
        if (skipDepth_ > 0) {
            return true;
        }
        switch (state_) {
            case State::RootValue:
                state_ = State::RootKey;
                if (member_ == Member::Unknown || kind == Kind::Null) return true;  // null reads as absent
                if (member_ == Member::QuotedName && kind == Kind::String) {
                    out_.quotedName = std::move(*value);
                    return true;
                }
                return false;
            case State::MessageValue:
                state_ = State::MessageKey;
                if (messageMember_ == MessageMember::Unknown || kind == Kind::Null) return true;
                if (kind != Kind::String) return false;
                (messageMember_ == MessageMember::Content ? messages_->back().content : messages_->back().role) =
                    std::move(*value);
                return true;
            case State::StopList:
                if (kind != Kind::String) return false;
                out_.stop.push_back(std::move(*value));
                return true;
            default:
                return false;
        }
    }

    ChatRequest& out_;
    State state_ = State::Start;
    Member member_ = Member::Unknown;
    MessageMember messageMember_ = MessageMember::Unknown;
    std::vector<ChatMessage>* messages_ = nullptr;
    unsigned rootSeen_ = 0;
    unsigned messageSeen_ = 0;
    std::size_t skipDepth_ = 0;
};

}  // namespace

std::optional<ChatRequest> ChatRequestReader::TryRead(std::string_view text) {
    ChatRequest request;
    ChatRequestEvents events(request);
    // Json::Read parses with the same defaults: strict (nothing after the value), no comments.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &events) || !events.Done()) {
        return std::nullopt;
    }
    return request;
}

ChatRequest ChatRequestReader::Read(std::string_view text) {
    if (auto request = TryRead(text)) {
        return std::move(*request);
    }
    return Json::Read<ChatRequest>(text);
}

}  // namespace companion
