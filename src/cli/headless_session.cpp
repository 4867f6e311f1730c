#include "cli/headless_session.h"

namespace vantora {

HeadlessSession::HeadlessSession(TerminationSignals terminationSignals) {
    if (terminationSignals == TerminationSignals::endRun)
        terminationWaiter_.emplace(std::initializer_list<int>{SIGINT, SIGTERM, SIGHUP}, [this] { loop_.quit(); });
    manager_ = CacheManager::createForCurrentUser(loop_);
}

HeadlessSession::~HeadlessSession() {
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
        if (isDone()) loop_.quit();
    });
    loop_.run();
    manager_->removeObserver(observer);
}

void HeadlessSession::scanOnce() {
    const auto& state = manager_->state();
    run([this] { manager_->scan(true); }, [&] { return state.hasCompletedScan && !state.isScanning; });
}

} // namespace vantora
