/*
 * Keeps one published state current through scans and clears whose file work runs on a serial
 * worker. Calls change the state on the main queue and submit a task, which hands progress and
 * results back through postToMain, so the worker never writes the state itself. A scan gives way
 * to a clear: starting a clear cancels the scan's token, a cancelled scan's findings are dropped,
 * and scan requests made during a clear are ignored. Tasks and timers hold weak pointers, so the
 * manager has to be owned by a shared_ptr, as the create functions arrange.
 */
#include "model/cache_manager.h"

#include "inventory/supported_apps.h"
#include "inventory/system_memory.h"
#include "inventory/unique_cache_items.h"
#include "model/clear_target.h"
#include "model/progress_throttle.h"
#include "platform/home_folder.h"

#include <algorithm>
#include <cstdlib>

namespace vantora {

using namespace std::chrono_literals;

std::shared_ptr<CacheManager> CacheManager::create(std::string home,
                                                   std::optional<std::vector<std::string>> applicationDirectories,
                                                   CacheManagerEnvironment environment) {
    std::vector<std::string> directories = applicationDirectories
                                               ? std::move(*applicationDirectories)
                                               : std::vector<std::string>{"/Applications", home + "/Applications"};
    // The default directories and the Wine places both read home, so they are worked out before
    // the next statement moves it away.
    WinePrefixPlaces winePlaces = WinePrefixPlaces::forHome(home, environment.environmentVariable);
    ScanSources sources{std::move(home), supportedApps(), std::move(directories), environment.procRoot,
                        std::move(winePlaces)};
    return std::make_shared<CacheManager>(Private{}, std::move(sources), std::move(environment));
}

std::shared_ptr<CacheManager> CacheManager::createForCurrentUser(MainQueue& mainQueue) {
    // The environment keeps only a reference to the clock, so it is static to outlive the manager.
    static const SystemClock clock;
    return create(currentHomeFolder(), std::nullopt,
                  CacheManagerEnvironment{mainQueue, clock, "/proc", nullptr,
                                          [](const char* name) { return static_cast<const char*>(::getenv(name)); }});
}

// The scanner gets its clock from the member environment_, the parameter being moved from by then;
// this relies on environment_ being declared before refreshScanner_.
CacheManager::CacheManager(Private, ScanSources scanSources, CacheManagerEnvironment environment)
    : scanSources_(std::move(scanSources)), environment_(std::move(environment)), refreshScanner_(environment_.clock),
      worker_("com.vantora.app.files") {}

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
    // The copy keeps a function alive while it runs, even if it removes itself. Ids are not
    // reused, so the lookup skips exactly those removed earlier in this round; an observer added
    // meanwhile is first told next time.
    for (const auto& [id, observer] : current)
        if (observers_.contains(id)) observer();
}

void CacheManager::postToMain(std::function<void(CacheManager&)> task) {
    if (isShuttingDown_) return; // the main queue may be going away
    environment_.mainQueue.post([weak = weak_from_this(), task = std::move(task)] {
        // Checked again when the task runs, as shutDown may have begun after it was queued. The
        // locked pointer keeps the manager alive until the task returns.
        if (auto self = weak.lock(); self && !self->isShuttingDown_) task(*self);
    });
}

void CacheManager::shutDown() {
    // Raised before the wait below, so that whatever the worker still finishes meanwhile posts
    // nothing.
    isShuttingDown_ = true;
    refreshTimer_.reset();
    progressTimer_.reset();
    if (scanCancellation_) scanCancellation_->cancel();
    worker_.cancelPendingAndWait();
}

// --- Scans ------------------------------------------------------------------------------------

void CacheManager::scan(bool showActivity) {
    if (state_.isClearing) return;
    if (state_.isScanning) {
        // A visible request during a silent scan starts no second scan; it makes the running one
        // visible, whose sizing stays as it was.
        if (showActivity && !state_.showsScanActivity) {
            state_.showsScanActivity = true;
            notifyObservers();
        }
        return;
    }
    // The first scan is always shown; later silent requests stay silent.
    const bool shown = showActivity || !state_.hasCompletedScan;
    // The refresh timer's scan(false) therefore asks for changes once a scan has completed, but
    // for everything before that.
    performScan(shown, shown ? ScanSizing::everything : ScanSizing::changes);
}

void CacheManager::discover() {
    if (state_.isClearing || state_.isScanning) return;
    // Completing this scan sets hasCompletedScan too, so a silent scan afterwards stays silent and
    // asks for changes only.
    performScan(true, ScanSizing::presence);
}

void CacheManager::performScan(bool showActivity, ScanSizing sizing) {
    auto token = std::make_shared<CacheScanCancellation>();
    scanCancellation_ = token;
    state_.isScanning = true;
    state_.showsScanActivity = showActivity;
    state_.scanProgress = {};
    state_.totalRAMGB = physicalMemoryGB();
    notifyObservers();

    // Only a refresh remembers what it measured, with a watch on every folder: a one-shot scan
    // would leave those watches unused.
    const bool remembers = isRefreshing();
    // Whether to remember is settled on the main queue and captured, because the refresh timer
    // belongs to that queue and may start or stop while the task waits its turn.
    worker_.submit([weak = weak_from_this(), token, sizing, remembers] {
        auto self = weak.lock();
        if (!self) return;
        ProgressThrottle throttle(self->environment_.clock);
        auto reportProgress = [&](const CacheScanProgress& progress) {
            // The token is tested here and again on the main queue, since a clear may cancel the
            // scan while a report is still queued.
            if (token->isCancelled() || !throttle.admit()) return;
            self->postToMain([token, progress](CacheManager& manager) {
                if (token->isCancelled()) return;
                manager.state_.scanProgress = progress;
                manager.notifyObservers();
            });
        };
        KnownWinePrefixes oneShotPrefixes;                      // a scan that remembers nothing looks for them anew
        if (!remembers) self->refreshScanner_.forgetLastScan(); // it publishes findings of its own
        auto result =
            remembers ? self->refreshScanner_.scan(self->scanSources_, sizing, token, reportProgress)
                      : runScan(self->scanSources_, nullptr, nullptr, sizing, oneShotPrefixes, token, reportProgress);
        self->postToMain([token, result = std::move(result)](CacheManager& manager) mutable {
            manager.completeScan(token, std::move(result));
        });
    });
}

void CacheManager::completeScan(const std::shared_ptr<CacheScanCancellation>& token, ScanResult result) {
    state_.isScanning = false;
    state_.showsScanActivity = false;
    // Cancelling happens on the main queue, so even a result that was already queued is caught
    // here. The flags above are lowered regardless, or every later scan would be refused.
    // hasCompletedScan is left alone, so after a cancelled first scan the next one is still shown.
    if (token->isCancelled()) {
        notifyObservers();
        return;
    }
    state_.systemMemory = result.memory;
    // Entries are matched to the published apps by position, and the shorter list bounds the loop.
    // findingsRevision stays put, as running state and live memory do not count as findings.
    if (const auto& activity = result.activityOfPublishedApps) {
        // The refresh scanner's findings are the ones published: only the activity is new.
        for (std::size_t app = 0; app < std::min(activity->size(), state_.apps.size()); ++app) {
            state_.apps[app].isRunning = (*activity)[app].isRunning;
            state_.apps[app].liveRAMBytes = (*activity)[app].liveRAMBytes;
        }
    } else {
        // Sorting makes the comparison below independent of the order found, and std::unique needs
        // it to drop repeats: b, a, b becomes a, b and equals an earlier a, b.
        std::sort(result.warnings.begin(), result.warnings.end());
        result.warnings.erase(std::unique(result.warnings.begin(), result.warnings.end()), result.warnings.end());
        // Most scans find what the last one found: the views are told of findings only when they change.
        if (result.apps != state_.apps || result.sharedCaches != state_.sharedCaches ||
            result.warnings != state_.scanWarnings) {
            state_.apps = std::move(result.apps);
            state_.sharedCaches = std::move(result.sharedCaches);
            state_.scanWarnings = std::move(result.warnings);
            ++state_.findingsRevision;
        }
    }
    state_.hasCompletedScan = true;
    notifyObservers();
}

void CacheManager::startRefreshing() {
    if (refreshTimer_) return;
    // A tick during a scan or clear does nothing, because scan returns early, so slow scans do not
    // pile up.
    refreshTimer_ = environment_.mainQueue.startRepeatingTimer(1000ms, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->scan(false);
    });
    scan(true); // refreshing already, so that it remembers what it measures
}

void CacheManager::stopRefreshing() {
    refreshTimer_.reset();
}

bool CacheManager::isSizePending(const std::vector<CacheItem>& items) const {
    // One covered item is enough, and an empty list is never pending. The target paths stay after
    // a clear ends, until the next one replaces them, so the total still has to pass
    // sizeAwaitsClear.
    const bool covered = std::any_of(items.begin(), items.end(), [&](const CacheItem& item) {
        return state_.cleanupTargetPaths.contains(item.path);
    });
    return covered && sizeAwaitsClear(state_, cacheItemsTotal(items));
}

// --- Clears -----------------------------------------------------------------------------------

void CacheManager::purge(const std::vector<CacheItem>& requested, const std::string& title,
                         BytesCompletion completion) {
    if (state_.isClearing) return;
    std::vector<CacheItem> items = uniqueCacheItems(requested);
    if (items.empty()) return;

    // isScanning stays set until the cancelled scan reports back through completeScan. The worker
    // is serial, so the clear's task starts only after that scan has returned.
    if (scanCancellation_) scanCancellation_->cancel();
    state_.showsScanActivity = false;
    state_.cleanupTargetPaths.clear();
    for (const auto& item : items) state_.cleanupTargetPaths.insert(item.path);
    state_.isClearing = true;
    state_.purgeErrors.clear();
    state_.filesInUse.clear();
    state_.lastResult.clear();
    state_.cleanupProgress = CleanupProgress{};
    state_.cleanupProgress.phase = CleanupPhase::measuring;
    state_.cleanupProgress.targetName = title;
    // Built before the submit below moves items away. Size updates refer to an item by number, and
    // no scan can replace the published lists while isClearing is set, so the places hold until
    // the clear ends.
    clearItemPlaces_ = ListedItemPlaces(state_, items);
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
        // Done in the task and not in purge itself, because the scanner belongs to the worker.
        self->refreshScanner_.forgetLastScan(); // the clear changes the sizes published
        ClearTask(self->clearTaskLinks(std::move(completion)), std::move(items), std::move(start), startTime).run();
    });
}

void CacheManager::purgeAppCaches(const AdobeApp& app, AppCompletion completion) {
    // The name is copied into the callback, since app need not live until the clear ends.
    purge(app.cacheItems, app.appName,
          [appName = app.appName, completion = std::move(completion)](std::uint64_t bytes) {
              if (completion) completion(appName, bytes);
          });
}

void CacheManager::purgeAll(BytesCompletion completion) {
    const auto job = resolveClearTarget(state_, ClearTarget::everything());
    purge(job->items, job->title, std::move(completion));
}

void CacheManager::previewPurge(const std::vector<CacheItem>& items, PreviewCompletion completion) {
    // Not refused during a clear: it waits its turn behind it. completion is called without a
    // check, so it must hold a function; it is not called once the manager is gone or shutting
    // down.
    worker_.submit([weak = weak_from_this(), items, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        self->postToMain([preview = previewClear(items), completion](CacheManager&) { completion(preview); });
    });
}

// Only while the worker runs the clear, which holds the manager alive.
ClearTaskLinks CacheManager::clearTaskLinks(BytesCompletion completion) {
    // The callbacks post copies of the record, so the worker can go on changing its own while the
    // main queue reads.
    return {
        environment_.clock,
        environment_.procRoot,
        isShuttingDown_,
        [this](const CleanupProgress& record, std::vector<RemainingSize> changedSizes) {
            postToMain([record, changedSizes = std::move(changedSizes)](CacheManager& manager) {
                manager.showClearProgress(record, changedSizes);
            });
        },
        [this, completion = std::move(completion)](const CleanupProgress& record, std::vector<std::string> problems,
                                                   std::vector<std::string> filesInUse) {
            postToMain([record, problems = std::move(problems), filesInUse = std::move(filesInUse), completion](
                           CacheManager& manager) { manager.finishClear(record, problems, filesInUse, completion); });
        },
        environment_.clearPhaseHook,
    };
}

void CacheManager::showClearProgress(const CleanupProgress& record, const std::vector<RemainingSize>& changedSizes) {
    // The main queue's timer may have counted further than the worker's last record.
    const auto elapsed = std::max(record.elapsedSeconds, state_.cleanupProgress.elapsedSeconds);
    // With the timer at 7 seconds and a queued record saying 6, 7 is kept, so the displayed time
    // does not step back.
    state_.cleanupProgress = record;
    state_.cleanupProgress.elapsedSeconds = elapsed;
    for (const auto& [item, bytes] : changedSizes) updateRemainingSize(item, bytes);
    notifyObservers();
}

void CacheManager::updateRemainingSize(std::size_t item, std::uint64_t bytes) {
    clearItemPlaces_.setSize(state_, item, bytes);
    // Rises once per changed size: a batch of three adds 3, though observers are told once.
    ++state_.findingsRevision;
}

void CacheManager::finishClear(const CleanupProgress& record, std::vector<std::string> problems,
                               std::vector<std::string> filesInUse, BytesCompletion completion) {
    progressTimer_.reset();
    // Taken before the next line moves the list away.
    const bool hadProblems = !problems.empty();
    state_.purgeErrors = std::move(problems);
    state_.filesInUse = std::move(filesInUse);
    state_.lastResult = clearResultText(record, hadProblems);
    // Lowered before observers and completion run, so either may start the next scan or clear from
    // inside its call.
    state_.isClearing = false;
    notifyObservers();
    if (completion) completion(record.removedBytes);
}

} // namespace vantora
