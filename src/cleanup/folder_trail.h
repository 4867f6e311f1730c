#pragma once

#include "cleanup/cleanup_plan.h"
#include "cleanup/clear_resources.h"
#include "cleanup/removal_failure.h"
#include "platform/folder_identity.h"
#include "platform/owned_descriptor.h"
#include "platform/posix_error.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// One thread's way through the folders of a cleanup plan, and the only place where a clear
// removes anything. It holds the folder it works in open and removes that folder's entries
// through it (unlinkat), so each entry costs one system call at any depth.
//
// Every folder is reached from the pinned root by its single name (O_NOFOLLOW), or from a folder
// below it by "..", and accepted only if it is the planned folder (device and inode) on the root's
// mount: a link, another folder put in its place, or a file system mounted there since planning
// stops the way (ELOOP or ENOTDIR, ESTALE, EXDEV). The deepest few levels stay open (a bounded number of
// descriptors); shallower ones are reached again when the way leads back up. When the process
// runs out of descriptors all the same, the trail gives back its shallowest open levels and
// keeps to fewer from then on; it needs three at the least.
//
// The folder's whole place, up to the root's own path, is checked again before its entries are
// removed, and then after every so many removals (never fewer than the folder is deep, so the
// checks cost a bounded share of the removals at any depth): a folder moved out of the cache
// while it is being emptied loses at most that many entries at its new place.
class FolderTrail {
public:
    // A planned folder that cannot be reached, or is no longer in its place, with why.
    struct Failure {
        std::size_t folder;
        PosixError error;
    };

    // The descriptors a trail holds at most while it keeps `openLevels` levels open: those and
    // the two that a check of its place opens for a moment (the pinned root is not counted).
    static constexpr std::size_t descriptorsHolding(std::size_t openLevels) { return openLevels + 2; }

    // Starts at the plan's root, which must be pinned, and holds at most `descriptors` at once
    // (three at the least; more than a few dozen do not make it faster).
    explicit FolderTrail(const CleanupPlan& plan, std::size_t descriptors = clearDescriptorBudget());
    FolderTrail(const FolderTrail&) = delete;
    FolderTrail& operator=(const FolderTrail&) = delete;

    // Makes `folder` the one the next removal works in. On failure nothing of `failure.folder`
    // (`folder` or a folder above it) may be touched any more; ENOENT means it is gone already.
    std::expected<void, Failure> reach(std::size_t folder);

    // `reach` for a pass that goes on with the next entry whatever happens: false when `folder`
    // is to be left alone, since it or a folder above it could not be reached, now or earlier in
    // the pass. `failures` hears of each such folder once, unless it is gone already.
    bool reachOrLeaveAlone(std::size_t folder, std::vector<RemovalFailure>& failures);

    // Removes the non-folder entry `name` (a link itself, never its target) from the folder
    // reached. A name that is not one plain name fails with EINVAL.
    PosixResult<void> removeFile(const std::string& name);

    // Removes the planned folder `child` from the folder reached, if it is empty and still the
    // planned one; a folder that holds entries stays, which is not an error.
    PosixResult<void> removeEmptyFolder(std::size_t child);

    // Test seam: called with each name just before it is opened, checked or removed (with each
    // path opened from the root when a folder's place is checked), so that tests can change the
    // tree at the worst moment.
    using StepHook = std::function<void(std::string_view name)>;
    static void setStepHookForTesting(StepHook hook);

private:
    struct Level {
        std::size_t folder;
        OwnedDescriptor owned; // none for the root, which the plan's handle owns
        int descriptor;        // -1 while out of the window of open levels
    };

    std::size_t folderHere() const { return levels_.back().folder; }
    int descriptorHere() const { return levels_.back().descriptor; }
    std::expected<void, Failure> climbOne();
    std::expected<void, Failure> descendTo(std::size_t folder);
    // The folder's whole place, up to the root's own path: in a few system calls where the kernel
    // resolves the planned names from the root itself, level by level (which also tells which
    // level failed and why) where it does not or the quick way fails.
    std::expected<void, Failure> confirmPlace();
    bool placeResolvesFromRoot();
    std::expected<void, Failure> confirmPlaceLevelByLevel();
    // The folder `name` in `parent`, taken only if it is the planned `folder` (isPlanned).
    PosixResult<OwnedDescriptor> openPlanned(int parent, const std::string& name, std::size_t folder) const;
    // openPlanned, which on EMFILE or ENFILE gives back the shallowest open levels one by one and
    // tries again. `parent` must be the folder here or no level's.
    PosixResult<OwnedDescriptor> openMakingRoom(int parent, const std::string& name, std::size_t folder);
    // Closes the shallowest open level, never the folder here, and keeps to the levels still
    // open from then on; false when no other level is open.
    bool giveBackShallowestLevel();
    // Whether a folder is the planned `folder` on the root's mount (ESTALE or EXDEV if not): what
    // `identity` tells, or the entry under its name in `parent`.
    PosixResult<void> isPlanned(const FolderIdentity& identity, std::size_t folder) const;
    PosixResult<void> expectEntry(int parent, std::size_t folder) const;

    const CleanupPlan& plan_;
    std::size_t openLevels_;               // kept open below the root, the deepest ones
    std::vector<Level> levels_;            // from the root to the folder reached
    std::vector<std::size_t> way_;         // scratch for descents
    std::string placePath_;                // scratch for checks of the place
    std::size_t removalsSinceCheck_;       // since the place was last checked whole
    std::optional<std::size_t> leftAlone_; // the folder that `reachOrLeaveAlone` last gave up on
};

} // namespace vantora
