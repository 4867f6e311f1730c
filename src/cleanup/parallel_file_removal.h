#pragma once

#include "cleanup/cleanup_plan.h"
#include "cleanup/folder_trail.h"
#include "cleanup/removal_failure.h"
#include "platform/open_files.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vantora {

// Removes the files of one cleanup plan on a few threads at once, each through a FolderTrail of
// its own, so that a file costs one system call and a second core halves the wait. The files are
// shared out as contiguous runs of the plan's list, which keeps a folder's files together and
// the trails' moves short, so threads work in different folders; a thread whose run is done takes
// batches from the back of the longest run left. The calling thread is one of the workers and the
// only one that calls back, so callers stay single-threaded. A file already gone when its turn
// comes (another clear was quicker) is neither removed here nor a failure.
//
// A file that a program holds open stays: removing it would free nothing until the program
// closes it, and would take the data from under the program.
class ParallelFileRemoval {
public:
    // At most `threadCount` threads in all (the caller's included); a small plan gets fewer, and
    // so does a process that may open few descriptors (clearDescriptorBudget).
    // The files listed with an identity in `inUse` are left in place.
    ParallelFileRemoval(const CleanupPlan& plan, std::size_t threadCount, const OpenFiles& inUse);

    // Tries every file once and returns when all are done, or early once `abandoned` is set
    // (checked before each file). `afterOwnFile` runs on the calling thread after each file
    // that thread tried; the counters below are current when it runs.
    void run(const std::function<void(const PlannedFile&)>& afterOwnFile, const std::atomic<bool>& abandoned);

    // The planned sizes of the files removed so far: measured by this clear's own plan, moments
    // before, since another look at each file would cost a system call more.
    std::uint64_t removedBytes() const { return removedBytes_.load(std::memory_order_relaxed); }
    std::int64_t removedFiles() const { return removedFiles_.load(std::memory_order_relaxed); }

    // The files, and the folders, that could not be cleared, in the plan's order, each once.
    // Only after `run` returns.
    std::vector<RemovalFailure> failures() const;
    // The files left in place because they were in use, as indices into the plan's files, in
    // its order. Only after `run` returns.
    std::vector<std::size_t> filesInUse() const;

    // The calling thread's trail, where its last removal left it: the removal of the emptied
    // folders goes on from there, which in a deep tree spares it the way down from the root.
    FolderTrail& callerTrail() { return callerTrail_; }

private:
    struct Run {
        std::size_t begin;
        std::size_t end;
        std::size_t size() const { return end - begin; }
    };

    // The next batch for worker `worker`, or an empty run when nothing is left.
    Run claim(std::size_t worker);
    // Removes `batch` through `trail`, then claims batches until none is left.
    void work(std::size_t worker, Run batch, FolderTrail& trail,
              const std::function<void(const PlannedFile&)>* afterEachFile, const std::atomic<bool>& abandoned);

    const CleanupPlan& plan_;
    const OpenFiles& inUse_;
    std::size_t workers_;
    std::size_t descriptorsPerTrail_;
    FolderTrail callerTrail_;
    std::mutex runsLock_;
    std::vector<Run> runs_;                             // one per worker; guarded by runsLock_
    std::vector<std::vector<RemovalFailure>> failures_; // one per worker, each written by its worker only
    std::vector<std::vector<std::size_t>> leftInUse_;   // one per worker, each written by its worker only
    std::atomic<std::uint64_t> removedBytes_{0};
    std::atomic<std::int64_t> removedFiles_{0};
};

} // namespace vantora
