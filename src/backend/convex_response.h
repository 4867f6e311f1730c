#pragma once

#include "convex_error.h"

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace vantora {

template <typename T> using ConvexResult = std::expected<T, ConvexError>;

// The answer envelope of every backend call: the member "value" read as T; other members of
// the answer are ignored. T is read with nlohmann/json's `from_json`, so it must have one and
// be default-constructible.
template <typename T> struct ConvexResponse { T value; };

template <typename T> void from_json(const nlohmann::json& json, ConvexResponse<T>& response) {
    json.at("value").get_to(response.value);
}

// The result of calls whose result nobody needs: any "value" is accepted, null included.
struct EmptyResponse {
    friend bool operator==(const EmptyResponse&, const EmptyResponse&) = default;
};

// nlohmann/json's message without its "[json.exception...] " prefix.
std::string jsonErrorText(const nlohmann::json::exception& error);

// Reads an answer body as ConvexResponse<T> and hands back its value: a body that is not JSON,
// not an object, without "value", or whose "value" is not a T is a decoding failure.
template <typename T> ConvexResult<T> decodeConvexValue(const std::string& body) {
    try {
        auto response = nlohmann::json::parse(body).template get<ConvexResponse<T>>();
        return std::move(response.value);
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(ConvexError::decoding(jsonErrorText(error)));
    }
}

// The envelope checked as above, with nothing of the answer kept: since nobody reads the value,
// none of it is built, and memory stays small however large or deep the answer is.
ConvexResult<EmptyResponse> decodeEmptyConvexValue(const std::string& body);

template <> inline ConvexResult<EmptyResponse> decodeConvexValue<EmptyResponse>(const std::string& body) {
    return decodeEmptyConvexValue(body);
}

} // namespace vantora
