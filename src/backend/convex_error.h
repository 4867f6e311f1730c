#pragma once

#include <string>

namespace vantora {

// The backend client's own failures. `errorDescription` is the one readable text of each.
class ConvexError {
public:
    enum class Kind {
        encoding,   // the request body could not be written as JSON; nothing was sent
        transfer,   // the transfer failed: no connection, time-out, TLS failure
        noResponse, // the transfer ended without an error but without an HTTP answer
        apiError,   // the server answered with a status other than 200
        decoding,   // the answer is not an object with a "value" of the expected type
    };

    static ConvexError encoding(std::string detail) { return {Kind::encoding, std::move(detail)}; }
    static ConvexError transfer(std::string detail) { return {Kind::transfer, std::move(detail)}; }
    static ConvexError noResponse() { return {Kind::noResponse, {}}; }
    // `body` is the whole answer body, or "Unknown error" when it is not valid UTF-8.
    static ConvexError apiError(std::string body) { return {Kind::apiError, std::move(body)}; }
    static ConvexError decoding(std::string detail) { return {Kind::decoding, std::move(detail)}; }

    Kind kind() const { return kind_; }
    // The error's own text: the library's description, or the body for `apiError`.
    const std::string& detail() const { return detail_; }
    std::string errorDescription() const;

private:
    ConvexError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

    Kind kind_;
    std::string detail_;
};

} // namespace vantora
