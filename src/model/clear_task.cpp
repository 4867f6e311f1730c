#include "cleanup/cleanup_plan.h"
#include "cleanup/parallel_file_removal.h"
#include "inventory/unique_cache_items.h"
#include "model/cache_manager.h"
#include "views/cache_size_text.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <thread>

namespace vantora {

using namespace std::chrono_literals;

namespace {

constexpr auto kPublishInterval = 1s;

// Removals are system calls on one file system: beyond a few threads they only queue up.
std::size_t removalThreads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

std::uint64_t sumOf(const std::map<std::string, std::uint64_t>& sizes) {
    return std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0},
                           [](std::uint64_t total, const auto& entry) { return total + entry.second; });
}

std::string resultText(const CleanupProgress& record, bool hadProblems) {
    const std::string removed = "Removed " + CacheSizeText::description(record.removedBytes);
    if (hadProblems) return removed + "; some files could not be cleared";
    return removed + " \u00b7 " + std::to_string(record.removedFiles) +
           (record.removedFiles == 1 ? " file" : " files") + "\nVerified " +
           CacheSizeText::description(record.remainingBytes.value_or(0)) + " remaining";
}

} // namespace

// One clear's private state, confined to the worker queue; the main queue sees copies.
class CacheManager::ClearWork {
public:
    ClearWork(std::shared_ptr<CacheManager> manager, std::vector<CacheItem> items, CleanupProgress start,
              TimePoint startTime, BytesCompletion completion)
        : manager_(std::move(manager)), items_(std::move(items)), record_(std::move(start)), startTime_(startTime),
          completion_(std::move(completion)) {}

    // Stops early, without an end step, only when the program is quitting.
    void run() {
        if (!measure() || !clear() || !verify()) return;
        finish();
    }

private:
    // Test seam: tells the hook that the work has reached a phase and published its entry.
    void reached(CleanupPhase phase) const {
        if (manager_->environment_.clearPhaseHook) manager_->environment_.clearPhaseHook(phase);
    }

    bool isAbandoned() const { return manager_->isShuttingDown_; }

    bool isPublishDue() const {
        return !lastPublish_ || manager_->environment_.clock.now() - *lastPublish_ >= kPublishInterval;
    }

    // The current path is built only for a report that goes out: it may be thousands of levels deep.
    void publishIfDue(const std::function<std::string()>& currentPath) {
        if (!isPublishDue()) return;
        record_.currentPath = currentPath();
        publish(true);
    }

    void publish(bool force) {
        if (!force && !isPublishDue()) return;
        const TimePoint now = manager_->environment_.clock.now();
        lastPublish_ = now;
        record_.elapsedSeconds = wholeSecondsBetween(startTime_, now);
        manager_->postToMain([record = record_, sizes = remaining_](CacheManager& manager) {
            const auto elapsed = std::max(record.elapsedSeconds, manager.state_.cleanupProgress.elapsedSeconds);
            manager.state_.cleanupProgress = record;
            manager.state_.cleanupProgress.elapsedSeconds = elapsed;
            manager.state_.clearedBytes = record.removedBytes;
            for (const auto& [path, bytes] : sizes) manager.updateRemainingSize(path, bytes);
            manager.notifyObservers();
        });
    }

    CleanupPlan plan(const CacheItem& item) {
        return makeCleanupPlan(item, [this](std::uint64_t bytes, const std::function<std::string()>& path) {
            ++record_.checkedFiles;
            record_.checkedBytes += bytes;
            publishIfDue(path);
        });
    }

    bool measure() {
        reached(CleanupPhase::measuring);
        for (const CacheItem& item : items_) {
            if (isAbandoned()) return false;
            record_.targetName = item.name;
            record_.currentPath = item.path;
            publish(true);
            CleanupPlan itemPlan = plan(item);
            problems_.insert(problems_.end(), itemPlan.errors.begin(), itemPlan.errors.end());
            // An item that could not be fully planned keeps at least its last known size.
            remaining_[item.path] = itemPlan.errors.empty() ? itemPlan.bytes : std::max(item.size, itemPlan.bytes);
            plans_.push_back(std::move(itemPlan));
        }
        record_.totalBytes = sumOf(remaining_);
        record_.remainingBytes = record_.totalBytes;
        record_.totalFiles = 0;
        for (const auto& itemPlan : plans_) record_.totalFiles += static_cast<std::int64_t>(itemPlan.files.size());
        record_.phase = CleanupPhase::clearing;
        record_.checkedFiles = 0;
        record_.checkedBytes = 0;
        publish(true);
        lastPublish_.reset(); // the first progress of the clearing phase goes out at once
        reached(CleanupPhase::clearing);
        return true;
    }

    bool clear() {
        for (CleanupPlan& itemPlan : plans_) {
            record_.phase = CleanupPhase::clearing;
            record_.targetName = itemPlan.item.name;
            if (!itemPlan.directoryHandle) continue;
            removeFiles(itemPlan);
            if (isAbandoned()) return false;
            record_.phase = CleanupPhase::finishing;
            reached(CleanupPhase::finishing);
            removeFolders(itemPlan);
            publish(true);
        }
        return !isAbandoned();
    }

    void removeFiles(const CleanupPlan& itemPlan) {
        const std::uint64_t bytesBefore = record_.removedBytes;
        const std::int64_t filesBefore = record_.removedFiles;
        const std::uint64_t planned = remaining_[itemPlan.item.path];
        ParallelFileRemoval removal(itemPlan, removalThreads());
        const auto tally = [&] {
            record_.removedBytes = bytesBefore + removal.removedBytes();
            record_.removedFiles = filesBefore + removal.removedFiles();
            remaining_[itemPlan.item.path] = planned - std::min(planned, removal.removedPlannedBytes());
            record_.remainingBytes = sumOf(remaining_);
        };
        removal.run(
            [&](const PlannedFile& file) {
                tally();
                publishIfDue([&] { return itemPlan.pathOf(file); });
            },
            manager_->isShuttingDown_);
        tally();
        for (const auto& failure : removal.failures())
            problems_.push_back(
                problemLine(itemPlan.pathOf(itemPlan.files[failure.index]), failure.error.description()));
    }

    void removeFolders(const CleanupPlan& itemPlan) {
        // From the back: every folder comes after the one it is in, so each is emptied first.
        std::string relativePath;
        for (std::size_t folder = itemPlan.folders.size(); folder-- > 1;) {
            if (isAbandoned()) return;
            const PlannedFolder& planned = itemPlan.folders[folder];
            itemPlan.relativePathOf(planned.parent, planned.name, relativePath);
            if (auto removed = itemPlan.directoryHandle->removeEmptyDirectory(relativePath); !removed)
                problems_.push_back(
                    problemLine(itemPlan.item.path + "/" + relativePath, removed.error().description()));
            publishIfDue([&] { return itemPlan.item.path + "/" + relativePath; });
        }
    }

    bool verify() {
        record_.phase = CleanupPhase::verifying;
        record_.remainingBytes.reset();
        record_.checkedFiles = 0;
        record_.checkedBytes = 0;
        publish(true);
        reached(CleanupPhase::verifying);
        for (const CleanupPlan& itemPlan : plans_) {
            if (isAbandoned()) return false;
            // An item whose root was refused was not touched; its problem is already listed.
            if (!itemPlan.directoryHandle) continue;
            record_.targetName = itemPlan.item.name;
            record_.currentPath = itemPlan.item.path;
            const CleanupPlan fresh = plan(itemPlan.item);
            problems_.insert(problems_.end(), fresh.errors.begin(), fresh.errors.end());
            if (fresh.errors.empty()) remaining_[itemPlan.item.path] = fresh.bytes;
        }
        return true;
    }

    void finish() {
        record_.remainingBytes = sumOf(remaining_);
        record_.phase = CleanupPhase::idle;
        publish(true);
        reached(CleanupPhase::idle);
        manager_->postToMain([record = record_, problems = std::move(problems_),
                              completion = std::move(completion_)](CacheManager& manager) mutable {
            manager.finishClear(record, std::move(problems), std::move(completion));
        });
    }

    std::shared_ptr<CacheManager> manager_;
    std::vector<CacheItem> items_;
    CleanupProgress record_;
    TimePoint startTime_;
    BytesCompletion completion_;
    std::map<std::string, std::uint64_t> remaining_;
    std::vector<std::string> problems_;
    std::vector<CleanupPlan> plans_;
    std::optional<TimePoint> lastPublish_;
};

void CacheManager::purge(const std::vector<CacheItem>& requested, const std::string& title,
                         BytesCompletion completion) {
    if (state_.isClearing) return;
    std::vector<CacheItem> items = uniqueCacheItems(requested);
    if (items.empty()) return;

    if (scanCancellation_) scanCancellation_->cancel();
    state_.showsScanActivity = false;
    state_.cleanupTargetPaths.clear();
    for (const auto& item : items) state_.cleanupTargetPaths.insert(item.path);
    state_.isClearing = true;
    state_.purgeErrors.clear();
    state_.lastResult.clear();
    state_.clearedBytes = 0;
    state_.cleanupProgress = CleanupProgress{};
    state_.cleanupProgress.phase = CleanupPhase::measuring;
    state_.cleanupProgress.targetName = title;
    const TimePoint startTime = environment_.clock.now();
    progressTimer_ = environment_.mainQueue.startRepeatingTimer(1000ms, [weak = weak_from_this(), startTime] {
        auto self = weak.lock();
        if (!self) return;
        self->state_.cleanupProgress.elapsedSeconds = wholeSecondsBetween(startTime, self->environment_.clock.now());
        self->notifyObservers();
    });
    notifyObservers();

    worker_.submit([weak = weak_from_this(), items = std::move(items), start = state_.cleanupProgress, startTime,
                    completion = std::move(completion)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        ClearWork(self, std::move(items), std::move(start), startTime, std::move(completion)).run();
    });
}

void CacheManager::purgeAppCaches(const AdobeApp& app, AppCompletion completion) {
    purge(app.cacheItems, app.appName,
          [appName = app.appName, completion = std::move(completion)](std::uint64_t bytes) {
              if (completion) completion(appName, bytes);
          });
}

void CacheManager::purgeAll(BytesCompletion completion) {
    std::vector<CacheItem> items;
    for (const auto& app : state_.apps) items.insert(items.end(), app.cacheItems.begin(), app.cacheItems.end());
    items.insert(items.end(), state_.sharedCaches.begin(), state_.sharedCaches.end());
    purge(items, "All caches", std::move(completion));
}

void CacheManager::updateRemainingSize(const std::string& path, std::uint64_t bytes) {
    for (auto& app : state_.apps)
        for (auto& item : app.cacheItems)
            if (item.path == path) item.size = bytes;
    for (auto& item : state_.sharedCaches)
        if (item.path == path) item.size = bytes;
}

void CacheManager::finishClear(const CleanupProgress& record, std::vector<std::string> problems,
                               BytesCompletion completion) {
    progressTimer_.reset();
    const bool hadProblems = !problems.empty();
    state_.purgeErrors = std::move(problems);
    state_.lastResult = resultText(record, hadProblems);
    state_.isClearing = false;
    notifyObservers();
    if (completion) completion(record.removedBytes);
}

} // namespace vantora
