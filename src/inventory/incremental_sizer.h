#pragma once

#include "inventory/folder_watchers.h"
#include "inventory/remembered_folders.h"
#include "inventory/scan_context.h"
#include "platform/clock.h"
#include "platform/folder_identity.h"
#include "platform/folder_watch.h"
#include "platform/mount_table_watch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantora {

struct ListedFolders;

// Folder sizes that stay exact from scan to scan without reading every file again. For each
// cache folder it measures, it remembers per folder what that folder's own files weigh and which
// subfolders it holds, and watches every one of those folders for changes; a later scan lists
// again only the folders that changed, walks new subtrees whole and reuses the rest. Wherever
// the notifications cannot vouch for a folder (not watched, unreadable, holding a file with
// other names elsewhere), that folder is listed on every scan; wherever they cannot vouch for a
// whole cache folder (lost notifications, the folder moved, replaced or removed, mounts changed,
// a network file system), it is measured whole. A mount or unmount matters only at or below a
// cache folder or above it. Some changes reach no notification at all (a file grown through a
// hard link outside the cache folders): as a backstop every folder is listed again at least once
// every kRecheckPeriod, the folders spread evenly over that period so that no scan does it all.
// Sizes, warnings and progress are those of directorySize. Used by one scan at a time, on the
// worker queue; it watches nothing until its first scan.
class IncrementalSizer {
public:
    // The longest a size can stay wrong after a change that no notification reports.
    static constexpr Duration kRecheckPeriod = std::chrono::minutes(10);

    explicit IncrementalSizer(const Clock& clock, FolderWatchEnvironment environment = {});
    ~IncrementalSizer();
    IncrementalSizer(const IncrementalSizer&) = delete;
    IncrementalSizer& operator=(const IncrementalSizer&) = delete;

    // Starts a scan; with `measureEverything` (a visible scan) every cache folder is measured
    // whole and remembered anew.
    void beginScan(bool measureEverything);
    // The size of `path` with directorySize's warnings and progress; `seen` as directorySize takes it.
    std::uint64_t measure(ScanContext& context, const std::string& path,
                          const std::optional<FolderIdentity>& seen = std::nullopt);
    // Ends a scan that ran to its end: the cache folders it did not measure are forgotten and
    // their watches dropped.
    void endScan();

    // Reads the notifications and the mount table between scans, and tells whether they vouch
    // for every cache folder remembered: none changed or moved, none is listed on every scan, no
    // mount changed at or around one. Rechecks that came due wait for the next scan.
    bool vouchesForEveryFolder();

    // How many folder listings the scans so far have made, walking a tree or listing a folder again;
    // cache folders measured without the notifications (a network file system) do not count.
    std::uint64_t listings() const { return listings_; }

private:
    std::optional<std::uint64_t> unchangedTotal(ScanContext& context, const std::string& path,
                                                const std::optional<FolderIdentity>& seen);
    void readChanges();
    void distrustMountedOver();
    void markStale(RememberedFolder& folder);
    void markDueForRecheck(RememberedCacheFolder& root, TimePoint now);
    // Measures the folder whole next time, with a log line once per `reason` (none for null).
    void distrust(RememberedCacheFolder& root, const char* reason);
    void distrustAll(const char* reason);
    std::uint64_t measureWhole(ScanContext& context, RememberedCacheFolder& root, const std::string& path,
                               int descriptor);
    bool refresh(ScanContext& context, RememberedCacheFolder& root, int descriptor);
    bool relist(ScanContext& context, RememberedCacheFolder& root, int descriptor, RememberedFolder& folder,
                std::vector<RememberedFolder*>& relistNext);
    TimePoint takeListed(const ListedFolders& listed, TimePoint listedAt, bool spreadRechecks,
                         std::vector<RememberedFolder*>& relistNext);
    void replayWarnings(ScanContext& context, const RememberedFolder& top) const;
    void logOnce(const char* reason);

    const Clock& clock_;
    std::function<bool(int descriptor)> notificationsSeeEveryChange_;
    FolderWatchers watchers_;
    std::optional<MountTableWatch> mounts_;
    std::uint64_t listedFolders_ = 0; // spreads the rechecks of folders listed at once
    std::uint64_t listings_ = 0;
    std::unordered_map<std::string, std::unique_ptr<RememberedCacheFolder>> roots_;
    bool measureEverything_ = true;
    // Whether the last whole scan ended with every cache folder vouched for and nothing has
    // touched one since, kept as things happen so that asking costs nothing at any number of folders.
    bool everyFolderVouched_ = false;
    std::unordered_set<std::string> logged_;
};

} // namespace vantora
