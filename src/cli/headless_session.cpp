/*
 * Turns the manager's asynchronous work into calls that block. Each call posts its start to the
 * loop and runs the loop until a completion, a finished state or a termination signal quits it.
 * Results are then read from the manager's state or from the preview handed back.
 */
#include "cli/headless_session.h"

#include "platform/termination_signal_set.h"

#include <cerrno>
#include <sys/eventfd.h>
#include <system_error>

namespace vantora {

HeadlessSession::HeadlessSession(TerminationSignals terminationSignals)
    : terminationNotice_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (terminationNotice_.get() < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    if (terminationSignals == TerminationSignals::endRun)
        terminationWaiter_.emplace(kTerminationSignals, [this] {
            ::eventfd_write(terminationNotice_.get(), 1);
            loop_.quit();
        });
    manager_ = CacheManager::createForCurrentUser(loop_);
}

HeadlessSession::~HeadlessSession() {
    // While the loop still exists: the manager was created on it, and the members go only after
    // this body.
    manager_->shutDown();
}

void HeadlessSession::run(const std::function<void()>& start, const std::function<bool()>& isDone,
                          const std::function<void()>& onChange) {
    const int observer = manager_->addObserver([&] {
        if (onChange) onChange();
        if (isDone()) loop_.quit();
    });
    loop_.post([&] {
        start();
        // Asked here too because `start` may have nothing to do and so publish no change.
        if (isDone()) loop_.quit();
    });
    loop_.run();
    // The observer refers to this call's arguments, so it must not outlive the call.
    manager_->removeObserver(observer);
}

void HeadlessSession::scanOnce() {
    runScanStartedBy([this] { manager_->scan(true); });
}

void HeadlessSession::discoverOnce() {
    runScanStartedBy([this] { manager_->discover(); });
}

ClearPreview HeadlessSession::previewClear(const std::vector<CacheItem>& items) {
    // Shared with the completion, which a run that a signal ended may leave queued.
    auto preview = std::make_shared<std::optional<ClearPreview>>();
    loop_.post([&] {
        manager_->previewPurge(items, [this, preview](ClearPreview planned) {
            *preview = std::move(planned);
            loop_.quit();
        });
    });
    loop_.run();
    return preview->value_or(ClearPreview{});
}

void HeadlessSession::runScanStartedBy(const std::function<void()>& start) {
    const auto& state = manager_->state();
    // Before the first scan `isScanning` is false too, so it alone could end the run too early.
    run(start, [&] { return state.hasCompletedScan && !state.isScanning; });
}

} // namespace vantora
