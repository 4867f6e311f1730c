#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <span>
#include <thread>

namespace vantora {

// Hands signals to ordinary code, which a handler may not run: blocks them in the calling thread,
// and so in every thread started from it afterwards, and waits for them on a thread of its own
// that calls `onSignal` at each arrival. Make it before any other thread of the process, so that
// no thread is left where a signal's default action could still end the process.
class SignalWaiter {
public:
    SignalWaiter(std::span<const int> signals, std::function<void()> onSignal);
    // Ends the waiting thread, then restores the calling thread's earlier signal mask.
    ~SignalWaiter();
    SignalWaiter(const SignalWaiter&) = delete;
    SignalWaiter& operator=(const SignalWaiter&) = delete;

private:
    void wait();

    sigset_t signals_{};
    sigset_t previousMask_{};
    // One of the signals, which the destructor sends the thread to end its wait.
    int wakeSignal_;
    std::function<void()> onSignal_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace vantora
