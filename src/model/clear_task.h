#pragma once

#include "cleanup/cleanup_plan.h"
#include "cleanup/parallel_file_removal.h"
#include "cleanup/removal_failure.h"
#include "inventory/cache_records.h"
#include "model/cleanup_progress.h"
#include "model/progress_throttle.h"
#include "model/remaining_sizes.h"
#include "platform/clock.h"
#include "platform/open_files.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vantora {

// How a clear reaches its manager: what it sends out and how it learns that the program quits.
// Every function runs on the worker; the manager carries what they send to the main queue.
struct ClearTaskLinks {
    const Clock& clock;
    // The /proc tree where the clear learns which files programs hold open.
    const std::string& procRoot;
    // Set when the program quits: the clear stops after the entry at hand.
    const std::atomic<bool>& abandoned;
    // A progress record and the remaining sizes of the items whose size changed since the last
    // record, by their place in the clear's list of items.
    std::function<void(const CleanupProgress&, std::vector<RemainingSize>)> publish;
    // The final record, the problems met (one line each) and the paths of the files left in place
    // because they were in use; sent once, after the last publish.
    std::function<void(const CleanupProgress&, std::vector<std::string> problems, std::vector<std::string> filesInUse)>
        finish;
    // Test seam: told when the clear starts measuring, has published its switch to clearing (all
    // items planned, nothing removed yet), starts an item's folders, has published its switch to
    // verifying, and has published its final record.
    std::function<void(CleanupPhase)> reached;
};

// The worker's side of one clear: measures every item, removes the planned files and then the
// emptied folders, and measures again what is left. Runs on the worker queue only.
class ClearTask {
public:
    ClearTask(ClearTaskLinks links, std::vector<CacheItem> items, CleanupProgress start, TimePoint startTime);

    // Stops early, without finishing, only when the program quits.
    void run();

private:
    bool isAbandoned() const { return links_.abandoned; }
    void reached(CleanupPhase phase) const;
    void publishIfDue(const std::function<std::string()>& currentPath);
    void publishNow();
    CleanupPlan plan(const CacheItem& item);
    bool measure();
    bool clear();
    std::vector<RemovalFailure> removeFiles(std::size_t item, const CleanupPlan& itemPlan,
                                            ParallelFileRemoval& removal);
    std::vector<RemovalFailure> removeFolders(const CleanupPlan& itemPlan, FolderTrail& trail);
    bool verify();
    void finish();
    void addProblem(std::string line);

    ClearTaskLinks links_;
    std::vector<CacheItem> items_;
    CleanupProgress record_;
    TimePoint startTime_;
    ProgressThrottle throttle_;
    RemainingSizes remaining_; // one per item, in the order of items_
    std::vector<std::string> problems_;
    std::unordered_set<std::string> toldProblems_; // the lines in problems_
    std::vector<std::string> filesInUse_;          // the paths of the files left in place
    std::vector<CleanupPlan> plans_;               // one per item planned, in the order of items_
};

// The result line of a finished clear: two lines with the figures, or one short line when
// problems were met; either way it says how many files were left in place as in use.
std::string clearResultText(const CleanupProgress& record, bool hadProblems);

} // namespace vantora
