#pragma once

#include "inventory/cache_records.h"
#include "inventory/cache_scan_cancellation.h"
#include "platform/directory_listing.h"
#include "platform/path_text.h"
#include "platform/posix_error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantora {

class DiscoveryWatch;
class IncrementalSizer;

// The worker's side of one running scan: the home folder, the scan's cancellation token and
// progress sink, and the warning lines it collects. Created and used on the worker queue only.
// Without a token or a sink, sizing runs without cancellation checks or progress reports.
class ScanContext {
public:
    using ProgressSink = std::function<void(const CacheScanProgress&)>;

    explicit ScanContext(std::string home, std::shared_ptr<CacheScanCancellation> cancellation = nullptr,
                         ProgressSink progress = nullptr)
        : home_(std::move(home)), cancellation_(std::move(cancellation)), progress_(std::move(progress)) {}

    const std::string& home() const { return home_; }
    bool isCancelled() const { return cancellation_ && cancellation_->isCancelled(); }
    bool reportsProgress() const { return static_cast<bool>(progress_); }
    void reportProgress(const CacheScanProgress& progress) const {
        if (progress_) progress_(progress);
    }

    // A warning line for a failed read of `path`, unless the error says it does not exist.
    void addWarningUnlessMissing(const std::string& path, const PosixError& error);
    // A warning line for `path`, whatever the error.
    void addWarning(const std::string& path, const PosixError& error);
    // A warning line for `path` with a description of the caller's own, for failures that
    // have no POSIX error number (a file that is not a property list).
    void addWarning(const std::string& path, std::string_view description) {
        warnings_.push_back(problemLine(path, std::string(description)));
    }

    const std::vector<std::string>& warnings() const { return warnings_; }

    // A folder's entries, with their names lower-cased, listed once per scan: every application
    // looks through the same cache folders.
    struct Listing {
        std::vector<DirectoryEntry> entries;
        std::vector<std::string> lowerCasedNames; // one per entry
    };
    const PosixResult<Listing>& listing(const std::string& folder);

    // Resolves the paths of this scan, each once.
    PathResolver& pathResolver() { return pathResolver_; }

    // Where set, folder sizes come from this sizer, which re-measures only what changed since
    // its last scan. It must outlive the scan.
    void useIncrementalSizer(IncrementalSizer* sizer) { incrementalSizer_ = sizer; }
    IncrementalSizer* incrementalSizer() const { return incrementalSizer_; }

    // Where set, discovery tells this watch what it is about to read (the refresh's whole scans do),
    // so that a later change to any of it is seen. It must outlive the scan.
    void useDiscoveryWatch(DiscoveryWatch* watch) { discoveryWatch_ = watch; }
    // Before discovery looks at `path` without following a link in its last place.
    void willLookAt(const std::string& path);
    // Before discovery reads the file at `path`, or resolves it, every link followed.
    void willFollow(const std::string& path);
    // Before discovery lists the folder at `folder`, links followed.
    void willList(const std::string& folder);
    // Before a walk below `root`: what the walk calls as it opens each folder to list it (nothing
    // without a watch).
    std::function<void(int descriptor, std::size_t folder)> willWalk(const std::string& root);

    // Where set, cache folders are only found, not measured: each is listed with the size of the
    // first file found in it, a lower bound, for a clear that measures them itself.
    void findFoldersOnly() { findsFoldersOnly_ = true; }
    bool findsFoldersOnly() const { return findsFoldersOnly_; }

private:
    std::string home_;
    std::shared_ptr<CacheScanCancellation> cancellation_;
    ProgressSink progress_;
    std::vector<std::string> warnings_;
    IncrementalSizer* incrementalSizer_ = nullptr;
    DiscoveryWatch* discoveryWatch_ = nullptr;
    std::unordered_map<std::string, PosixResult<Listing>> listings_;
    PathResolver pathResolver_;
    bool findsFoldersOnly_ = false;
};

} // namespace vantora
