#include "model/cache_manager.h"

#include "platform/home_folder.h"

namespace vantora {

std::shared_ptr<CacheManager> CacheManager::create(std::string home,
                                                   std::optional<std::vector<std::string>> applicationDirectories,
                                                   CacheManagerEnvironment environment) {
    std::vector<std::string> directories = applicationDirectories
                                               ? std::move(*applicationDirectories)
                                               : std::vector<std::string>{"/Applications", home + "/Applications"};
    return std::make_shared<CacheManager>(Private{}, std::move(home), std::move(directories), std::move(environment));
}

std::shared_ptr<CacheManager> CacheManager::shared(MainQueue& mainQueue) {
    static const SystemClock clock;
    static const std::shared_ptr<CacheManager> instance =
        create(currentHomeFolder(), std::nullopt, CacheManagerEnvironment{mainQueue, clock, "/proc", nullptr});
    return instance;
}

CacheManager::CacheManager(Private, std::string home, std::vector<std::string> applicationDirectories,
                           CacheManagerEnvironment environment)
    : home_(std::move(home)), applicationDirectories_(std::move(applicationDirectories)),
      environment_(std::move(environment)), appDefs_(supportedApps()), worker_("com.vantora.app.files") {}

CacheManager::~CacheManager() = default;

int CacheManager::addObserver(Observer observer) {
    const int id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void CacheManager::removeObserver(int id) {
    observers_.erase(id);
}

void CacheManager::notifyObservers() {
    // An observer may remove itself (or others) while being told.
    const auto current = observers_;
    for (const auto& [id, observer] : current)
        if (observers_.contains(id)) observer();
}

void CacheManager::postToMain(std::function<void(CacheManager&)> task) {
    if (isShuttingDown_) return; // the main queue may be going away
    environment_.mainQueue.post([weak = weak_from_this(), task = std::move(task)] {
        if (auto self = weak.lock(); self && !self->isShuttingDown_) task(*self);
    });
}

void CacheManager::shutDown() {
    isShuttingDown_ = true;
    refreshTimer_.reset();
    progressTimer_.reset();
    if (scanCancellation_) scanCancellation_->cancel();
    worker_.cancelPendingAndWait();
}

} // namespace vantora
