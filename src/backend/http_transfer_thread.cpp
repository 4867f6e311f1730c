#include "http_transfer_thread.h"

#include <algorithm>
#include <new>

namespace vantora {
namespace {

// libcurl's process-wide state: set up before the first handle, while no transfer runs, and
// torn down after everything else at exit.
void initializeCurlOnce() {
    struct CurlGlobal {
        CurlGlobal() { (void)curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~CurlGlobal() { curl_global_cleanup(); }
    };
    static const CurlGlobal global;
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// When nothing waits for an event, the thread still wakes now and then; new requests and
// the stop wake it at once regardless.
constexpr int idlePollMilliseconds = 60'000;

} // namespace

// One request's easy handle and everything it points at, alive until the handle goes.
class HttpTransferThread::Transfer {
public:
    Transfer(Request request, std::size_t maxAnswerBytes)
        : request_(std::move(request)), maxAnswerBytes_(maxAnswerBytes) {}

    // Sets every option; a failure is returned as its readable text.
    std::optional<std::string> configure(const HttpTransferOptions& options) {
        if (!easy_) return "The transfer could not be created.";
        // Curl would add "Accept: */*" and, for larger bodies, "Expect: 100-continue"; an empty
        // value removes them, so the request carries only the one header of its own.
        for (const char* line : {"Content-Type: application/json", "Accept:", "Expect:"}) {
            curl_slist* extended = curl_slist_append(headers_.get(), line);
            if (!extended) return "The request headers could not be built.";
            (void)headers_.release();
            headers_.reset(extended);
        }
        CURLcode code = CURLE_OK;
        const auto set = [&](CURLoption option, auto value) {
            if (code == CURLE_OK) code = curl_easy_setopt(easy_.get(), option, value);
        };
        set(CURLOPT_URL, request_.url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDS, request_.body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        set(CURLOPT_HTTPHEADER, headers_.get());
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
        set(CURLOPT_NOSIGNAL, 1L);
        // An abandoned transfer may still be resolving its host name; its removal must not wait
        // for the resolver thread, or a program ending after its deadline would wait anyway.
        set(CURLOPT_QUICK_EXIT, 1L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.caBundlePath.empty()) set(CURLOPT_CAINFO, options.caBundlePath.c_str());
        set(CURLOPT_WRITEFUNCTION, receive);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_ERRORBUFFER, errorText_);
        if (code != CURLE_OK) return curl_easy_strerror(code);
        return std::nullopt;
    }

    CURL* handle() const { return easy_.get(); }

    HttpExchange exchange(CURLcode result) {
        if (answerTooLong_)
            return std::unexpected("The answer is longer than the " + std::to_string(maxAnswerBytes_) +
                                   " bytes accepted.");
        if (result != CURLE_OK)
            return std::unexpected(errorText_[0] != '\0' ? std::string(errorText_) : curl_easy_strerror(result));
        long status = 0;
        (void)curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status == 0) return HttpAnswer{};
        return HttpAnswer{status, std::move(response_)};
    }

    void finished(HttpExchange exchange) const { request_.onFinished(std::move(exchange)); }

private:
    // Keeps the answer up to the limit; a shorter count than offered makes curl end the transfer.
    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* self) {
        Transfer& transfer = *static_cast<Transfer*>(self);
        const std::size_t length = size * count;
        if (length > transfer.maxAnswerBytes_ - transfer.response_.size()) {
            transfer.answerTooLong_ = true;
            return 0;
        }
        transfer.response_.append(data, length);
        return length;
    }

    Request request_;
    const std::size_t maxAnswerBytes_;
    bool answerTooLong_ = false;
    std::unique_ptr<CURL, EasyCleanup> easy_{curl_easy_init()};
    std::unique_ptr<curl_slist, HeaderListFree> headers_;
    std::string response_;
    char errorText_[CURL_ERROR_SIZE] = {};
};

HttpTransferThread::HttpTransferThread(HttpTransferOptions options) : options_(std::move(options)) {
    initializeCurlOnce();
    multi_.reset(curl_multi_init());
    if (!multi_) throw std::bad_alloc();
    thread_ = std::thread([this] { run(); });
}

HttpTransferThread::~HttpTransferThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_.get());
    thread_.join();
}

void HttpTransferThread::post(std::string url, std::string body, Finished onFinished) {
    {
        std::lock_guard lock(mutex_);
        submitted_.push_back({std::move(url), std::move(body), std::move(onFinished)});
        ++unfinished_;
    }
    curl_multi_wakeup(multi_.get());
}

bool HttpTransferThread::waitForIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return unfinished_ == 0; });
}

void HttpTransferThread::run() {
    std::vector<std::unique_ptr<Transfer>> running;
    for (;;) {
        std::vector<Request> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            incoming.swap(submitted_);
        }
        for (auto& request : incoming) start(std::move(request), running);
        int stillRunning = 0;
        (void)curl_multi_perform(multi_.get(), &stillRunning);
        collectFinished(running);
        (void)curl_multi_poll(multi_.get(), nullptr, 0, idlePollMilliseconds, nullptr);
    }
    // Abandoned transfers close their connections here; nobody hears of them.
    for (const auto& transfer : running) (void)curl_multi_remove_handle(multi_.get(), transfer->handle());
}

void HttpTransferThread::start(Request request, std::vector<std::unique_ptr<Transfer>>& running) {
    auto transfer = std::make_unique<Transfer>(std::move(request), options_.maxAnswerBytes);
    if (auto failure = transfer->configure(options_)) return finish(*transfer, std::unexpected(*failure));
    if (const CURLMcode code = curl_multi_add_handle(multi_.get(), transfer->handle()); code != CURLM_OK)
        return finish(*transfer, std::unexpected(std::string(curl_multi_strerror(code))));
    running.push_back(std::move(transfer));
}

void HttpTransferThread::collectFinished(std::vector<std::unique_ptr<Transfer>>& running) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* const handle = message->easy_handle;
        const CURLcode result = message->data.result; // the message dies with the handle's removal
        const auto found = std::ranges::find(running, handle, &Transfer::handle);
        if (found == running.end()) continue;
        (void)curl_multi_remove_handle(multi_.get(), handle);
        const std::unique_ptr<Transfer> transfer = std::move(*found);
        running.erase(found);
        finish(*transfer, transfer->exchange(result));
    }
}

void HttpTransferThread::finish(Transfer& transfer, HttpExchange exchange) {
    transfer.finished(std::move(exchange));
    std::lock_guard lock(mutex_);
    if (--unfinished_ == 0) idle_.notify_all();
}

} // namespace vantora
