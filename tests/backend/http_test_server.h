#pragma once

#include "platform/owned_descriptor.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantora::testing {

// One request as it arrived on the wire.
struct ReceivedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers; // names lower-cased, in order
    std::string body;

    // The value of the first header named `name` (lower case).
    std::optional<std::string> header(const std::string& name) const;
};

// What the server does with a request.
struct ScriptedAnswer {
    int status = 200;
    std::string body;
    // Keep the connection open without answering until the client hangs up.
    bool neverAnswer = false;
};

// A real HTTP/1.1 server on 127.0.0.1 and an ephemeral port, on a thread of its own. It serves
// one connection at a time, one request per connection, and records every request it reads.
// Every wait also ends when the server goes, so it never keeps a test from finishing.
class HttpTestServer {
public:
    explicit HttpTestServer(ScriptedAnswer answer);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string origin() const;
    std::vector<ReceivedRequest> requests() const;
    // Waits until `count` requests were read; false after `timeout`.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // Waits until the client of an unanswered request closed its connection.
    bool waitForHangUp(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    void serve();
    void handle(int connection);
    // Waits until `fd` is readable; false when the server stops first.
    bool waitReadable(int fd) const;

    const ScriptedAnswer answer_;
    int port_ = 0;
    OwnedDescriptor listener_;
    PipeEnds stopPipe_; // closing the write end stops the server
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<ReceivedRequest> requests_; // guarded by mutex_
    int hangUps_ = 0;                       // guarded by mutex_
    std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening, held while it lives.
class RefusingPort {
public:
    RefusingPort();

    std::string origin() const;

private:
    int port_ = 0;
    OwnedDescriptor socket_;
};

} // namespace vantora::testing
