#pragma once

#include "inventory/cache_records.h"
#include "inventory/cache_scan_cancellation.h"
#include "model/cleanup_progress.h"
#include "model/clear_preview.h"
#include "model/clear_task.h"
#include "model/published_state.h"
#include "model/refresh_scanner.h"
#include "model/scan_task.h"
#include "platform/clock.h"
#include "platform/main_queue.h"
#include "platform/work_queue.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantora {

// How a manager reaches the world; tests replace the queue, the clock and the /proc tree.
struct CacheManagerEnvironment {
    MainQueue& mainQueue;
    const Clock& clock;
    std::string procRoot = "/proc";
    // Test seam: called on the worker when a clear starts measuring, has published its switch
    // to clearing (all items planned, nothing removed yet), starts an item's folders, has
    // published its switch to verifying, and has published its final record.
    std::function<void(CleanupPhase)> clearPhaseHook;
    // Looks up the process's environment variables (getenv) for the places of Wine prefixes;
    // without it they are the home's defaults.
    std::function<const char*(const char*)> environmentVariable = nullptr;
};

// The one model object: the inventory, the scans that refresh it and the clears that empty it.
// Operations are called on the main queue; file-system work runs on its serial worker queue.
class CacheManager : public std::enable_shared_from_this<CacheManager> {
public:
    using Observer = std::function<void()>;
    using BytesCompletion = std::function<void(std::uint64_t bytesRemoved)>;
    using AppCompletion = std::function<void(const std::string& appName, std::uint64_t bytesRemoved)>;
    using PreviewCompletion = std::function<void(ClearPreview)>;

    // `applicationDirectories` absent means "/Applications" then home + "/Applications".
    static std::shared_ptr<CacheManager> create(std::string home,
                                                std::optional<std::vector<std::string>> applicationDirectories,
                                                CacheManagerEnvironment environment);
    // A manager for the current user's home folder, the default application folders, the real
    // /proc tree and the system clock, posting to `mainQueue`. A program makes one.
    static std::shared_ptr<CacheManager> createForCurrentUser(MainQueue& mainQueue);

    ~CacheManager();
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    const PublishedState& state() const { return state_; }

    // Told once after each batch of changes, on the main queue. Returns an id for removal.
    int addObserver(Observer observer);
    void removeObserver(int id);

    // Scans.
    void scan(bool showActivity);
    void startRefreshing();
    void stopRefreshing();
    bool isSizePending(const std::vector<CacheItem>& items) const;
    bool isRefreshing() const { return refreshTimer_ != nullptr; }
    // A shown scan that only finds the cache folders, for a command that clears them next and
    // measures them there anyway: each listed size is a lower bound until that clear measures it.
    // Ignored while a scan or a clear runs.
    void discover();

    // For a quitting program: stops the refresh, cancels a running scan, makes a running clear
    // stop after the entry at hand and waits for the worker to wind down. The manager posts
    // nothing to the main queue afterwards, so the queue may then go.
    void shutDown();
    // Whether `shutDown` has begun; safe to ask from any thread.
    bool isShuttingDown() const { return isShuttingDown_; }

    // Clears. Ignored, without completion, while a clear runs or when nothing is left to clear.
    void purge(const std::vector<CacheItem>& items, const std::string& title, BytesCompletion completion = nullptr);
    void purgeAppCaches(const AdobeApp& app, AppCompletion completion = nullptr);
    void purgeAll(BytesCompletion completion = nullptr);
    // A dry run of `purge`: plans the items on the worker in turn with scans and clears, removes
    // nothing and publishes nothing; `completion` gets the plan on the main queue.
    void previewPurge(const std::vector<CacheItem>& items, PreviewCompletion completion);

private:
    struct Private {};

public:
    CacheManager(Private, ScanSources scanSources, CacheManagerEnvironment environment);

private:
    void performScan(bool showActivity, ScanSizing sizing);
    void completeScan(const std::shared_ptr<CacheScanCancellation>& token, ScanResult result);
    ClearTaskLinks clearTaskLinks(BytesCompletion completion);
    void showClearProgress(const CleanupProgress& record, const std::vector<RemainingSize>& changedSizes);
    void updateRemainingSize(std::size_t item, std::uint64_t bytes);
    void finishClear(const CleanupProgress& record, std::vector<std::string> problems,
                     std::vector<std::string> filesInUse, BytesCompletion completion);
    void notifyObservers();
    // Runs `task` on the main queue if the manager still exists then.
    void postToMain(std::function<void(CacheManager&)> task);

    ScanSources scanSources_; // read by the worker, never changed
    CacheManagerEnvironment environment_;
    PublishedState state_;
    std::map<int, Observer> observers_;
    int nextObserverId_ = 1;
    std::unique_ptr<RepeatingTimer> refreshTimer_;
    std::unique_ptr<RepeatingTimer> progressTimer_;
    std::shared_ptr<CacheScanCancellation> scanCancellation_;
    ListedItemPlaces clearItemPlaces_; // of the running or last clear's items
    std::atomic<bool> isShuttingDown_{false};
    RefreshScanner refreshScanner_; // the worker's alone
    // Last: destroyed first, so a running task finishes before the members it uses go.
    WorkQueue worker_;
};

} // namespace vantora
