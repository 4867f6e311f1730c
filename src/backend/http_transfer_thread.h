#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <curl/curl.h>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantora {

struct HttpTransferOptions {
    // The longest a transfer may take, answer included.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    // The longest answer body accepted; a longer one ends the transfer as a failure as soon as
    // it goes past, so an endless or hostile answer costs neither memory nor time.
    std::size_t maxAnswerBytes = 1024 * 1024;
    // A PEM file of certificate authorities trusted instead of the system's; for tests with a
    // certificate of their own. Verification stays on either way.
    std::string caBundlePath;
};

// What a finished transfer delivered: the HTTP status and the body. There is no body when no
// HTTP answer arrived at all.
struct HttpAnswer {
    long status = 0;
    std::optional<std::string> body;
};

// A failed transfer is its readable description.
using HttpExchange = std::expected<HttpAnswer, std::string>;

// One background thread that runs JSON POSTs concurrently through libcurl's multi interface.
// Requests carry exactly one header of their own ("Content-Type: application/json"), verify
// TLS peers and host names, follow no redirects and speak only http and https.
//
// Destroying the object stops the thread at once and joins it: transfers still running are
// abandoned (their connections closed) and their `onFinished` is never called. A transfer
// that ends (abandoned or timed out) while curl still resolves its host name does not wait
// for curl's resolver thread: that thread ends on its own when the lookup returns.
class HttpTransferThread {
public:
    // Runs on the transfer thread, once per request that finished before destruction.
    using Finished = std::function<void(HttpExchange)>;

    explicit HttpTransferThread(HttpTransferOptions options);
    ~HttpTransferThread();
    HttpTransferThread(const HttpTransferThread&) = delete;
    HttpTransferThread& operator=(const HttpTransferThread&) = delete;

    // Returns at once; the transfer starts on the thread.
    void post(std::string url, std::string body, Finished onFinished);

    // Waits until every posted request has finished and its `onFinished` has returned; false
    // when some are still running after `timeout`. Never called from `onFinished`.
    bool waitForIdle(std::chrono::milliseconds timeout);

private:
    struct Request {
        std::string url;
        std::string body;
        Finished onFinished;
    };
    class Transfer;

    void run();
    void start(Request request, std::vector<std::unique_ptr<Transfer>>& running);
    void collectFinished(std::vector<std::unique_ptr<Transfer>>& running);
    void finish(Transfer& transfer, HttpExchange exchange);

    struct MultiCleanup {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };

    const HttpTransferOptions options_;
    // Used by the thread only, apart from the thread-safe wake-up; cleaned up after the join.
    std::unique_ptr<CURLM, MultiCleanup> multi_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<Request> submitted_; // guarded by mutex_
    std::size_t unfinished_ = 0;     // guarded by mutex_
    bool stopping_ = false;          // guarded by mutex_
    std::thread thread_;
};

} // namespace vantora
