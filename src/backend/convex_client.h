#pragma once

#include "backend/convex_response.h"
#include "backend/http_transfer_thread.h"
#include "platform/main_queue.h"

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace vantora {

// The client for the backend's HTTP function API: every call is one JSON POST of
// {"path": name, "args": args}, answered by {"value": ...}.
//
// An object rather than a set of free operations because its transfers need a thread with an
// owner: the program makes one client at start and keeps it until exit. Destroying it stops
// the thread promptly: requests still in flight are abandoned and their completions are never
// called. The main queue must outlive the client.
class ConvexClient {
public:
    template <typename T> using Completion = std::function<void(ConvexResult<T>)>;

    explicit ConvexClient(MainQueue& mainQueue, HttpTransferOptions options = {});

    // Posts one request and returns at once. `completion` is called exactly once (unless the
    // client goes first), always on the main queue and never before this returns: with the
    // decoded "value" on a 200 answer, otherwise with the first failure among transfer, no
    // answer, status other than 200, decoding. An argument that cannot be written as JSON
    // (text that is not UTF-8) fails with `encoding` and nothing is sent. T and its completion
    // are copied into the main queue's task, so T must be copyable.
    template <typename T>
    void performRequest(const std::string& url, const std::string& name, const nlohmann::json::object_t& args,
                        Completion<T> completion) {
        send(url, name, args, [completion = std::move(completion)](ConvexResult<std::string> body) -> Task {
            ConvexResult<T> outcome = body ? decodeConvexValue<T>(*body) : std::unexpected(body.error());
            return [completion, outcome = std::move(outcome)] { completion(outcome); };
        });
    }

    // Waits until no request is in flight (each finished one's completion has been posted to
    // the main queue, not necessarily run); false when some are still running after `timeout`.
    // Lets a short-lived program give an in-flight request a moment before it exits.
    bool waitForIdle(std::chrono::milliseconds timeout) { return transfers_.waitForIdle(timeout); }

private:
    // Turns the checked body into the task that delivers the outcome; runs off the main queue.
    using Deliver = std::function<Task(ConvexResult<std::string>)>;

    void send(const std::string& url, const std::string& name, const nlohmann::json::object_t& args, Deliver deliver);

    MainQueue& mainQueue_;
    HttpTransferThread transfers_;
};

// The outcome of a finished transfer up to decoding, decided in this order: a transfer error;
// no answer at all (`noResponse`); a status other than exactly 200 (`apiError` with the body,
// or "Unknown error" when the body is not UTF-8); otherwise the body to decode.
ConvexResult<std::string> checkedAnswerBody(HttpExchange exchange);

} // namespace vantora
