#include "cleanup/parallel_file_removal.h"

#include "cleanup/clear_resources.h"
#include "cleanup/folder_trail.h"
#include "platform/saturating_add.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace vantora {

namespace {

// Small enough that the last worker never waits long for the others, large enough that the
// lock is taken rarely next to the system calls of the removals.
constexpr std::size_t kBatchFiles = 64;
// A thread more pays off only while each trail keeps a few levels open: with fewer, most moves
// between folders would cost a climb by "..".
constexpr std::size_t kFewestOpenLevelsOfAThread = 4;
// What a trail pays for each level it goes down to reach its run, in removals: opening the
// folder, checking it and, on the way, its place.
constexpr std::size_t kRemovalsPerLevelDown = 8;

std::size_t depthOf(const CleanupPlan& plan, std::size_t folder) {
    std::size_t depth = 0;
    for (; folder != 0; folder = plan.folders[folder].parent) ++depth;
    return depth;
}

// The workers, at most `most`, whose ways down to the starts of their runs cost no more than the
// removals: a deep and narrow tree is cleared by fewer, however many files it holds.
std::size_t workersWorthTheirWayDown(const CleanupPlan& plan, std::size_t most) {
    const std::size_t files = plan.files.size();
    for (std::size_t workers = most; workers > 1; --workers) {
        std::size_t levelsDown = 0;
        for (std::size_t worker = 1; worker < workers; ++worker)
            levelsDown += depthOf(plan, plan.files[files * worker / workers].folder);
        if (levelsDown * kRemovalsPerLevelDown <= files) return workers;
    }
    return 1;
}

// Another thread pays off only for a few batches of work, only with the descriptors for its
// trail, and only if it need not go far down to reach its run.
std::size_t workersFor(const CleanupPlan& plan, std::size_t threadCount, std::size_t descriptors) {
    const std::size_t most = std::min({plan.files.size() / (2 * kBatchFiles), threadCount,
                                       descriptors / FolderTrail::descriptorsHolding(kFewestOpenLevelsOfAThread)});
    return workersWorthTheirWayDown(plan, std::max<std::size_t>(most, 1));
}

} // namespace

ParallelFileRemoval::ParallelFileRemoval(const CleanupPlan& plan, std::size_t threadCount, const OpenFiles& inUse)
    : plan_(plan), inUse_(inUse), workers_(workersFor(plan, threadCount, clearDescriptorBudget())),
      descriptorsPerTrail_(clearDescriptorBudget() / workers_), callerTrail_(plan, descriptorsPerTrail_) {
    const std::size_t files = plan.files.size();
    for (std::size_t worker = 0; worker < workers_; ++worker)
        runs_.push_back({files * worker / workers_, files * (worker + 1) / workers_});
    failures_.resize(workers_);
    leftInUse_.resize(workers_);
}

ParallelFileRemoval::Run ParallelFileRemoval::claim(std::size_t worker) {
    std::lock_guard hold(runsLock_);
    Run& own = runs_[worker];
    if (own.size() > 0) {
        const Run batch{own.begin, std::min(own.end, own.begin + kBatchFiles)};
        own.begin = batch.end;
        return batch;
    }
    Run& longest =
        *std::max_element(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.size() < b.size(); });
    const Run batch{longest.end - std::min(longest.size(), kBatchFiles), longest.end};
    longest.end = batch.begin;
    return batch;
}

void ParallelFileRemoval::work(std::size_t worker, Run batch, FolderTrail& trail,
                               const std::function<void(const PlannedFile&)>* afterEachFile,
                               const std::atomic<bool>& abandoned) {
    for (; batch.size() > 0; batch = claim(worker)) {
        for (std::size_t index = batch.begin; index < batch.end; ++index) {
            if (abandoned.load()) return;
            const PlannedFile& file = plan_.files[index];
            if (isHeldOpen(file, inUse_)) {
                leftInUse_[worker].push_back(index);
            } else if (trail.reachOrLeaveAlone(file.folder, failures_[worker])) {
                if (auto removed = trail.removeFile(file.name)) {
                    saturatingAddTo(removedBytes_, file.bytes);
                    removedFiles_.fetch_add(1, std::memory_order_relaxed);
                } else if (removed.error().code != ENOENT) { // gone already: neither removed here nor a problem
                    failures_[worker].push_back({file.folder, index, removed.error()});
                }
            }
            if (afterEachFile) (*afterEachFile)(file);
        }
    }
}

void ParallelFileRemoval::run(const std::function<void(const PlannedFile&)>& afterOwnFile,
                              const std::atomic<bool>& abandoned) {
    // The caller's first batch is its own before any helper could take it, so progress is
    // reported from the start however the threads are scheduled.
    const Run first = claim(0);
    std::vector<std::jthread> helpers;
    for (std::size_t worker = 1; worker < runs_.size(); ++worker) {
        try {
            helpers.emplace_back([this, worker, &abandoned] {
                FolderTrail trail(plan_, descriptorsPerTrail_);
                work(worker, claim(worker), trail, nullptr, abandoned);
            });
        } catch (const std::system_error&) {
            break; // no thread to spare: the caller takes over the helper's run
        }
    }
    work(0, first, callerTrail_, &afterOwnFile, abandoned);
    for (std::jthread& helper : helpers) helper.join();
}

std::vector<RemovalFailure> ParallelFileRemoval::failures() const {
    std::vector<RemovalFailure> all;
    for (const auto& own : failures_) all.insert(all.end(), own.begin(), own.end());
    sortAndDropRepeats(all);
    return all;
}

std::vector<std::size_t> ParallelFileRemoval::filesInUse() const {
    std::vector<std::size_t> all;
    for (const auto& own : leftInUse_) all.insert(all.end(), own.begin(), own.end());
    std::ranges::sort(all);
    return all;
}

} // namespace vantora
