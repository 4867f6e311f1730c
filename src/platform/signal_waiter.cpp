/*
 * Turns blocked signals into calls of a callback on one thread, which loops in sigwait until the
 * destructor sets a flag and wakes it.
 */
#include "signal_waiter.h"

#include <pthread.h>
#include <stdexcept>

namespace vantora {
namespace {

int firstOf(std::span<const int> signals) {
    if (signals.empty()) throw std::invalid_argument("SignalWaiter needs a signal to wait for");
    return signals.front();
}

} // namespace

SignalWaiter::SignalWaiter(std::span<const int> signals, std::function<void()> onSignal)
    : wakeSignal_(firstOf(signals)), onSignal_(std::move(onSignal)) {
    sigemptyset(&signals_);
    for (const int number : signals) sigaddset(&signals_, number);
    // Comes before the thread starts, since a thread inherits its creator's mask.
    if (::pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_) != 0)
        throw std::runtime_error("pthread_sigmask failed");
    thread_ = std::thread([this] { wait(); });
}

SignalWaiter::~SignalWaiter() {
    // Set before the wake signal goes out, so the woken thread sees it and returns.
    stopping_ = true;
    ::pthread_kill(thread_.native_handle(), wakeSignal_);
    thread_.join();
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void SignalWaiter::wait() {
    for (;;) {
        int number = 0;
        if (::sigwait(&signals_, &number) != 0) continue;
        // A real signal taken once stopping_ is set also ends here, without reaching onSignal_.
        if (stopping_) return;
        onSignal_();
    }
}

} // namespace vantora
