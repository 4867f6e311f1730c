/*
 * Checks an answer whose value nobody reads, and shortens the JSON library's error texts. The
 * parser drives `EnvelopeCheck` event by event; it tracks only nesting depth and what it saw at
 * the top, and `problem` gives the verdict once parsing ends.
 */
#include "convex_response.h"

#include <optional>

namespace vantora {
namespace {

// Follows an answer's parse events without keeping anything, to learn whether it is one JSON
// object with a member "value".
class EnvelopeCheck {
public:
    using Json = nlohmann::json;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return enter(true); }
    bool key(Json::string_t& name) {
        // Depth 1 is inside the outermost container, so {"value":null} counts but
        // {"data":{"value":1}} does not.
        hasValue_ = hasValue_ || (depth_ == 1 && name == "value");
        return true;
    }
    bool end_object() { return leave(); }
    bool start_array(std::size_t) { return enter(false); }
    bool end_array() { return leave(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
        problem_ = jsonErrorText(error);
        return false;
    }

    // Why the answer is not an envelope with a value; nothing when it is one.
    std::optional<std::string> problem() const {
        // A parse error goes first, because a body cut off as {"value":1 has already set both
        // flags.
        if (problem_) return problem_;
        if (!isObject_) return "the answer is not a JSON object";
        if (!hasValue_) return "the answer has no \"value\"";
        return std::nullopt;
    }

private:
    bool enter(bool isObject) {
        // Only the outermost container decides; a bare 42 never gets here, so isObject_ stays
        // false.
        if (depth_++ == 0) isObject_ = isObject;
        return true;
    }
    bool leave() {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    bool isObject_ = false;
    bool hasValue_ = false;
    std::optional<std::string> problem_;
};

} // namespace

std::string jsonErrorText(const nlohmann::json::exception& error) {
    const std::string_view text = error.what();
    // "[json.exception.type_error.302] type must be string" becomes "type must be string"; a text
    // without that prefix is kept whole.
    const auto prefixEnd = text.starts_with("[json.exception.") ? text.find("] ") : std::string_view::npos;
    return std::string(prefixEnd == std::string_view::npos ? text : text.substr(prefixEnd + 2));
}

ConvexResult<EmptyResponse> decodeEmptyConvexValue(const std::string& body) {
    EnvelopeCheck check;
    (void)nlohmann::json::sax_parse(body, &check);
    if (auto problem = check.problem()) return std::unexpected(ConvexError::decoding(std::move(*problem)));
    return EmptyResponse{};
}

} // namespace vantora
