/*
 * Encodes a backend call as JSON, hands it to the transfer thread and brings the outcome back to
 * the main queue. `deliver` does its decoding on the transfer thread; only the task it returns
 * runs on the main queue. An encoding failure is posted the same way, so no completion runs inside
 * `send`.
 */
#include "convex_client.h"

#include "platform/utf8_text.h"

namespace vantora {

ConvexClient::ConvexClient(MainQueue& mainQueue, HttpTransferOptions options)
    : mainQueue_(mainQueue), transfers_(std::move(options)) {}

void ConvexClient::send(const std::string& url, const std::string& name, const nlohmann::json::object_t& args,
                        Deliver deliver) {
    std::string body;
    try {
        nlohmann::json request = nlohmann::json::object();
        request["path"] = name;
        request["args"] = args;
        body = request.dump();
    } catch (const nlohmann::json::exception& error) {
        mainQueue_.post(deliver(std::unexpected(ConvexError::encoding(jsonErrorText(error)))));
        return;
    }
    transfers_.post(url, std::move(body),
                    [&mainQueue = mainQueue_, deliver = std::move(deliver)](HttpExchange exchange) {
                        mainQueue.post(deliver(checkedAnswerBody(std::move(exchange))));
                    });
}

ConvexResult<std::string> checkedAnswerBody(HttpExchange exchange) {
    if (!exchange) return std::unexpected(ConvexError::transfer(std::move(exchange.error())));
    // Must come before the status check: without an answer the status is 0, and the branch below
    // would read a missing body.
    if (!exchange->body) return std::unexpected(ConvexError::noResponse());
    if (exchange->status != 200)
        return std::unexpected(
            ConvexError::apiError(isValidUtf8(*exchange->body) ? std::move(*exchange->body) : "Unknown error"));
    return std::move(*exchange->body);
}

} // namespace vantora
