#include "cleanup/folder_trail.h"

#include "platform/folder_identity.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {
namespace {

// Folders kept open below the root at most, the deepest ones; deeper trees cost a ".." now and then.
constexpr std::size_t kMostOpenLevels = 16;
// Removals between two checks of a folder's whole place, unless the folder is deeper than this.
constexpr std::size_t kRemovalsBetweenChecks = 64;

// The hook is set by tests before a clear starts and read by the removal threads; the flag keeps
// the unset case to one atomic load, and the shared pointer keeps a hook alive while it runs.
std::atomic<bool> stepHookInstalled{false};
std::mutex stepHookLock;
std::shared_ptr<const FolderTrail::StepHook> stepHook; // guarded by stepHookLock

void runStepHook(std::string_view name) {
    if (!stepHookInstalled.load(std::memory_order_acquire)) return;
    std::shared_ptr<const FolderTrail::StepHook> hook;
    {
        std::lock_guard hold(stepHookLock);
        hook = stepHook;
    }
    if (hook) (*hook)(name);
}

// One name inside a folder, nothing that could lead out of it. A NUL is refused too: the system
// calls would cut the name there.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\0", 2)) == name.npos;
}

std::unexpected<PosixError> failedWith(int code) {
    return std::unexpected(PosixError::fromCode(code));
}

std::unexpected<FolderTrail::Failure> failure(std::size_t folder, const PosixError& error) {
    return std::unexpected(FolderTrail::Failure{folder, error});
}

bool isOutOfDescriptors(const PosixError& error) {
    return error.code == EMFILE || error.code == ENFILE;
}

// Whether the folder open as `descriptor` has been removed (its last name gone).
bool isRemoved(int descriptor) {
    struct statx info {};
    return ::statx(descriptor, "", AT_EMPTY_PATH, STATX_NLINK, &info) == 0 && info.stx_nlink == 0;
}

} // namespace

FolderTrail::FolderTrail(const CleanupPlan& plan, std::size_t descriptors)
    : plan_(plan), openLevels_(std::clamp<std::size_t>(descriptors - std::min(descriptors, descriptorsHolding(0)), 1,
                                                       kMostOpenLevels)),
      removalsSinceCheck_(std::numeric_limits<std::size_t>::max()) {
    levels_.push_back({0, OwnedDescriptor(-1), plan.directoryHandle->descriptor()});
}

std::expected<void, FolderTrail::Failure> FolderTrail::reach(std::size_t folder) {
    const bool moving = folder != folderHere();
    if (moving) {
        while (!plan_.isWithin(folder, folderHere()))
            if (auto climbed = climbOne(); !climbed) return climbed;
        if (folder != folderHere())
            if (auto descended = descendTo(folder); !descended) return descended;
    }
    const std::size_t depth = levels_.size() - 1;
    if ((moving && removalsSinceCheck_ >= depth) || removalsSinceCheck_ >= std::max(kRemovalsBetweenChecks, depth)) {
        if (auto placed = confirmPlace(); !placed) return placed;
        removalsSinceCheck_ = 0;
    }
    ++removalsSinceCheck_;
    return {};
}

bool FolderTrail::reachOrLeaveAlone(std::size_t folder, std::vector<RemovalFailure>& failures) {
    if (leftAlone_ && plan_.isWithin(folder, *leftAlone_)) return false;
    auto reached = reach(folder);
    if (reached) return true;
    leftAlone_ = reached.error().folder;
    if (reached.error().error.code != ENOENT)
        failures.push_back({reached.error().folder, std::nullopt, reached.error().error});
    return false;
}

std::expected<void, FolderTrail::Failure> FolderTrail::climbOne() {
    Level& above = levels_[levels_.size() - 2];
    if (above.descriptor < 0) {
        runStepHook("..");
        PosixResult<OwnedDescriptor> opened = openMakingRoom(descriptorHere(), "..", above.folder);
        if (opened) {
            above.owned = std::move(*opened);
            above.descriptor = above.owned.get();
        } else {
            // The folder here was moved or removed, or no descriptor was left for its parent: the
            // way up is taken again by names, from the nearest folder above that is still open.
            const std::size_t target = above.folder;
            std::size_t open = levels_.size() - 2;
            while (levels_[open].descriptor < 0) --open; // the root is always open
            levels_.erase(levels_.begin() + std::ptrdiff_t(open + 1), levels_.end());
            return target == folderHere() ? std::expected<void, Failure>{} : descendTo(target);
        }
    }
    levels_.pop_back();
    return {};
}

std::expected<void, FolderTrail::Failure> FolderTrail::descendTo(std::size_t folder) {
    way_.clear();
    for (std::size_t step = folder; step != folderHere(); step = plan_.folders[step].parent) way_.push_back(step);
    for (auto next = way_.rbegin(); next != way_.rend(); ++next) {
        const std::string& name = plan_.folders[*next].name;
        if (!isPlainName(name)) return failure(*next, PosixError::fromCode(EINVAL));
        runStepHook(name);
        PosixResult<OwnedDescriptor> opened = openMakingRoom(descriptorHere(), name, *next);
        if (!opened) return failure(*next, opened.error());
        const int descriptor = opened->get();
        levels_.push_back({*next, std::move(*opened), descriptor});
        if (levels_.size() - 1 > openLevels_) {
            Level& shallow = levels_[levels_.size() - 1 - openLevels_];
            shallow.owned.reset(-1);
            shallow.descriptor = -1;
        }
    }
    return {};
}

std::expected<void, FolderTrail::Failure> FolderTrail::confirmPlace() {
    if (!placeResolvesFromRoot())
        if (auto placed = confirmPlaceLevelByLevel(); !placed) return placed;
    if (auto inPlace = plan_.directoryHandle->confirmInPlace(); !inPlace) return failure(0, inPlace.error());
    return {};
}

bool FolderTrail::placeResolvesFromRoot() {
    OwnedDescriptor hop(-1);
    int from = levels_.front().descriptor;
    for (std::size_t level = 1; level < levels_.size();) {
        // As many levels as one path holds; the names are plain ones, checked on the way down.
        placePath_.clear();
        for (; level < levels_.size(); ++level) {
            const std::string& name = plan_.folders[levels_[level].folder].name;
            if (!placePath_.empty() && placePath_.size() + 1 + name.size() >= PATH_MAX) break;
            if (!placePath_.empty()) placePath_ += '/';
            placePath_ += name;
        }
        runStepHook(placePath_);
        PosixResult<OwnedDescriptor> next = openFolderBeneath(from, placePath_);
        if (!next) return false;
        hop = std::move(*next);
        from = hop.get();
    }
    const PosixResult<FolderIdentity> found = identityOf(from);
    return found && isPlanned(*found, folderHere());
}

std::expected<void, FolderTrail::Failure> FolderTrail::confirmPlaceLevelByLevel() {
    // From the folder reached up to the root: each folder still under its name in the one above.
    OwnedDescriptor reopened(-1);
    int below = descriptorHere();
    for (std::size_t level = levels_.size() - 1; level > 0; --level) {
        const std::size_t folder = levels_[level].folder;
        int parent = levels_[level - 1].descriptor;
        OwnedDescriptor up(-1);
        if (parent < 0) {
            runStepHook("..");
            const std::size_t above = levels_[level - 1].folder;
            PosixResult<OwnedDescriptor> opened = openPlanned(below, "..", above);
            if (!opened && isOutOfDescriptors(opened.error())) {
                // The folder checked here, the shallowest open level, is needed only until its
                // parent is open, like the parents this check opens: it is given back too.
                if (level < levels_.size() - 1 && below == levels_[level].descriptor) {
                    reopened = std::move(levels_[level].owned);
                    levels_[level].descriptor = -1;
                }
                opened = openMakingRoom(below, "..", above);
                if (!opened && isOutOfDescriptors(opened.error())) return failure(folder, opened.error());
            }
            if (!opened) return failure(folder, PosixError::fromCode(isRemoved(below) ? ENOENT : ESTALE));
            up = std::move(*opened);
            parent = up.get();
        }
        if (auto expected = expectEntry(parent, folder); !expected) {
            // A folder whose name is gone was removed (by another clear: nothing left to do) or moved.
            const bool moved = expected.error().code == ENOENT && !isRemoved(below);
            return failure(folder, moved ? PosixError::fromCode(ESTALE) : expected.error());
        }
        below = parent;
        reopened = std::move(up);
    }
    return {};
}

PosixResult<OwnedDescriptor> FolderTrail::openPlanned(int parent, const std::string& name, std::size_t folder) const {
    auto opened =
        openExpectedFolderBelow(parent, name, [&](const FolderIdentity& found) { return isPlanned(found, folder); });
    if (!opened) return std::unexpected(opened.error().error);
    return std::move(*opened);
}

PosixResult<OwnedDescriptor> FolderTrail::openMakingRoom(int parent, const std::string& name, std::size_t folder) {
    for (;;) {
        PosixResult<OwnedDescriptor> opened = openPlanned(parent, name, folder);
        if (opened || !isOutOfDescriptors(opened.error()) || !giveBackShallowestLevel()) return opened;
    }
}

bool FolderTrail::giveBackShallowestLevel() {
    // The open levels are always the deepest ones, next to each other.
    const std::size_t here = levels_.size() - 1;
    std::size_t shallowest = here;
    while (shallowest > 1 && levels_[shallowest - 1].descriptor >= 0) --shallowest;
    if (shallowest == here) return false;
    levels_[shallowest].owned.reset(-1);
    levels_[shallowest].descriptor = -1;
    openLevels_ = here - shallowest;
    return true;
}

PosixResult<void> FolderTrail::isPlanned(const FolderIdentity& identity, std::size_t folder) const {
    const FolderIdentity& root = plan_.directoryHandle->identity();
    if (!identity.sharesMountWith(root)) return failedWith(EXDEV);
    // By its own device too: a btrfs subvolume inside the root shares its mount, not its device.
    if (!identity.isSameEntryAs(plan_.folders[folder].identity)) return failedWith(ESTALE);
    return {};
}

PosixResult<void> FolderTrail::expectEntry(int parent, std::size_t folder) const {
    struct statx info {};
    const char* name = plan_.folders[folder].name.c_str();
    if (::statx(parent, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) != 0)
        return std::unexpected(PosixError::fromErrno());
    if (!S_ISDIR(info.stx_mode)) return failedWith(ENOTDIR);
    return isPlanned(identityOfStatx(info), folder);
}

PosixResult<void> FolderTrail::removeFile(const std::string& name) {
    if (!isPlainName(name)) return failedWith(EINVAL);
    runStepHook(name);
    if (::unlinkat(descriptorHere(), name.c_str(), 0) != 0) return std::unexpected(PosixError::fromErrno());
    return {};
}

PosixResult<void> FolderTrail::removeEmptyFolder(std::size_t child) {
    const std::string& name = plan_.folders[child].name;
    if (plan_.folders[child].parent != folderHere() || !isPlainName(name)) return failedWith(EINVAL);
    runStepHook(name);
    if (auto expected = expectEntry(descriptorHere(), child); !expected) return expected;
    if (::unlinkat(descriptorHere(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOTEMPTY || errno == EEXIST)
        return {};
    return std::unexpected(PosixError::fromErrno());
}

void FolderTrail::setStepHookForTesting(StepHook hook) {
    std::lock_guard hold(stepHookLock);
    stepHook = hook ? std::make_shared<const StepHook>(std::move(hook)) : nullptr;
    stepHookInstalled.store(stepHook != nullptr, std::memory_order_release);
}

} // namespace vantora
