#pragma once

#include "backend/convex_client.h"
#include "platform/manual_main_queue.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vantora::testing {

// Records every call of a request's completion and whether each ran on the main thread, which
// is the test's thread: the manual main queue runs tasks only there.
template <typename T> struct CompletionLog {
    std::vector<ConvexResult<T>> outcomes;
    bool allOnMainThread = true;
    std::thread::id mainThread = std::this_thread::get_id();

    ConvexClient::Completion<T> completion() {
        return [this](ConvexResult<T> outcome) {
            allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
            outcomes.push_back(std::move(outcome));
        };
    }
};

// Sends one request and returns its outcome after checking that the completion ran once, on
// the main queue, and not before `performRequest` returned.
template <typename T>
ConvexResult<T> performAndWait(ConvexClient& client, ManualMainQueue& mainQueue, const std::string& url,
                               const nlohmann::json::object_t& args = {}) {
    CompletionLog<T> log;
    client.performRequest<T>(url, "tests:call", args, log.completion());
    EXPECT_TRUE(log.outcomes.empty()) << "completion ran before performRequest returned";
    EXPECT_TRUE(mainQueue.runUntil([&] { return !log.outcomes.empty(); }));
    EXPECT_TRUE(client.waitForIdle(std::chrono::seconds(30)));
    mainQueue.runPending();
    EXPECT_EQ(log.outcomes.size(), 1u);
    EXPECT_TRUE(log.allOnMainThread);
    if (log.outcomes.empty()) return std::unexpected(ConvexError::noResponse());
    return log.outcomes.front();
}

} // namespace vantora::testing
