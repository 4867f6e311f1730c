#include "directory_walk.h"

#include "folder_identity.h"
#include "owned_descriptor.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace vantora {
namespace {

// Folders a thread keeps open below the one it started from: besides them it holds that folder,
// one being opened, and one it handed over that may wait in the pool. Deeper trees cost a
// re-open by names now and then, never a descriptor more.
constexpr std::size_t kOpenLevels = kWalkDescriptorsPerThread - 3;
constexpr std::size_t kListingBufferBytes = 64 * 1024;

struct Status {
    EntryKind kind;
    std::uint64_t size;
    std::uint64_t links;
    FolderIdentity identity;
};

// statx without following a link; `name` empty means `descriptor` itself.
PosixResult<Status> statusOf(int descriptor, const char* name) {
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    if (::statx(descriptor, name, flags, STATX_TYPE | STATX_SIZE | STATX_INO | STATX_NLINK | STATX_MNT_ID, &info) != 0)
        return std::unexpected(PosixError::fromErrno());
    const EntryKind kind = kindOfMode(info.stx_mode);
    const bool isFile = kind == EntryKind::regularFile;
    return Status{kind, isFile ? std::uint64_t(info.stx_size) : 0, isFile ? std::uint64_t(info.stx_nlink) : 0,
                  identityOfStatx(info)};
}

bool isFileOrFolder(EntryKind kind) {
    return kind == EntryKind::regularFile || kind == EntryKind::directory;
}

// A folder handed from one thread to another, open, with what is needed to walk it.
struct StartFolder {
    OwnedDescriptor descriptor;
    std::string path;
    std::size_t number;
    FolderIdentity identity;
};

// Folders waiting to be walked. A thread hands one over only while another waits with nothing
// queued for it, so a busy walk pays one atomic read per folder and holds few descriptors here.
class FolderPool {
public:
    bool wantsFolder() const {
        return waiting_.load(std::memory_order_relaxed) > queued_.load(std::memory_order_relaxed);
    }

    void handOver(StartFolder folder) {
        {
            std::lock_guard hold(lock_);
            folders_.push_back(std::move(folder));
            queued_.store(folders_.size(), std::memory_order_relaxed);
        }
        wake_.notify_one();
    }

    // The next folder to walk; none once every thread waits with nothing left, after `close`,
    // or when `stop` is requested.
    std::optional<StartFolder> next(std::stop_token stop) {
        std::unique_lock hold(lock_);
        waiting_.fetch_add(1, std::memory_order_relaxed);
        closeIfIdle();
        wake_.wait(hold, stop, [&] { return closed_ || !folders_.empty(); });
        waiting_.fetch_sub(1, std::memory_order_relaxed);
        if (closed_ || folders_.empty()) return std::nullopt;
        StartFolder folder = std::move(folders_.back());
        folders_.pop_back();
        queued_.store(folders_.size(), std::memory_order_relaxed);
        return folder;
    }

    // Counts a thread in before it starts, so that the pool never closes while it could still
    // ask for work.
    void addThread() {
        std::lock_guard hold(lock_);
        ++threads_;
    }

    // A thread that could not be started never asks for work.
    void withdrawThread() {
        std::lock_guard hold(lock_);
        --threads_;
        closeIfIdle();
    }

    // Ends the walk early: nobody gets another folder.
    void close() {
        {
            std::lock_guard hold(lock_);
            closed_ = true;
        }
        wake_.notify_all();
    }

private:
    void closeIfIdle() { // lock_ held
        if (waiting_.load(std::memory_order_relaxed) == threads_ && folders_.empty()) closed_ = true;
        if (closed_) wake_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable_any wake_;
    std::vector<StartFolder> folders_; // guarded by lock_
    std::size_t threads_ = 1;          // guarded by lock_
    std::atomic<std::size_t> waiting_ = 0;
    std::atomic<std::size_t> queued_ = 0;
    bool closed_ = false; // guarded by lock_
};

// What all threads of one walk share.
struct SharedWalk {
    const WalkHandlers& handlers;
    FolderIdentity root;
    std::size_t threads; // in all, the caller's included, once the helpers are started
    FolderPool pool{};
    std::atomic<std::size_t> nextNumber{1};
    std::atomic<bool> stopped{false};
    // Started by the calling thread, only once the walk meets folders to share: a tree without
    // them, or a chain of single folders, costs no thread. Set before any helper runs.
    bool helpersStarted = false;
    // Declared last, so that each is joined (its jthread asks it to stop, which wakes it from
    // waiting for a folder) before the rest goes.
    std::vector<std::jthread> helpers{};

    void stop() {
        stopped.store(true, std::memory_order_relaxed);
        pool.close();
    }

    void startHelpers();
};

// One thread's walk of the folders it takes, one start folder at a time, depth first.
class ThreadWalk {
public:
    ThreadWalk(SharedWalk& shared, std::size_t thread)
        : shared_(shared), thread_(thread), buffer_(new char[kListingBufferBytes]) {}

    void walk(StartFolder start) {
        path_ = std::move(start.path);
        levels_.clear();
        levels_.push_back({{}, std::move(start.descriptor), start.identity, start.number, path_.size(), {}});
        list(levels_.back());
        while (!levels_.empty() && !stopped()) {
            if (levels_.back().pending.empty()) {
                levels_.pop_back();
                continue;
            }
            const std::size_t parent = levels_.size() - 1;
            Pending child = std::move(levels_[parent].pending.back());
            levels_[parent].pending.pop_back();
            if (!reopen(parent)) continue;
            enter(parent, std::move(child));
        }
        levels_.clear();
    }

private:
    // A folder listed, not walked yet.
    struct Pending {
        std::string name;
        std::size_t number;
        FolderIdentity identity;
    };
    struct Level {
        std::string name;           // below the level above; empty for the start folder
        OwnedDescriptor descriptor; // closed while out of the window of open levels
        FolderIdentity identity;
        std::size_t number;
        std::size_t pathLength; // of `path_` up to this folder
        std::vector<Pending> pending;
    };

    bool stopped() const { return shared_.stopped.load(std::memory_order_relaxed); }

    std::string pathOf(std::size_t level, std::string_view name) const {
        std::string path = path_.substr(0, levels_[level].pathLength);
        path.push_back('/');
        path.append(name);
        return path;
    }

    void problem(std::string path, PosixError error, WalkFailure where, std::size_t folder) {
        if (shared_.handlers.onProblem) shared_.handlers.onProblem({std::move(path), error, where, thread_, folder});
    }

    // Opens `child` of the folder at `parent` (open), then walks into it or hands it over.
    void enter(std::size_t parent, Pending child) {
        PosixResult<OwnedDescriptor> opened = openFolderBelow(levels_[parent].descriptor.get(), child.name);
        if (!opened) {
            problem(pathOf(parent, child.name), opened.error(), WalkFailure::openDirectory, child.number);
            return;
        }
        path_.resize(levels_[parent].pathLength);
        path_.push_back('/');
        path_.append(child.name);
        // Before any helper runs, only the calling thread gets here.
        if (!shared_.helpersStarted && !levels_[parent].pending.empty()) shared_.startHelpers();
        if (shared_.pool.wantsFolder()) {
            shared_.pool.handOver({std::move(*opened), path_, child.number, child.identity});
            return;
        }
        levels_.push_back({std::move(child.name), std::move(*opened), child.identity, child.number, path_.size(), {}});
        closeBeyondWindow(levels_.size() - 1);
        list(levels_.back());
    }

    // Keeps at most kOpenLevels levels open below the start folder: the deepest ones.
    void closeBeyondWindow(std::size_t deepest) {
        if (deepest > kOpenLevels) levels_[deepest - kOpenLevels].descriptor.reset(-1);
    }

    // Makes sure the folder at `level` is open, reaching it again by single names from the
    // nearest open folder above it. A folder that cannot be reached, or is no longer the one
    // that was listed, is reported, and what waits below it is dropped.
    bool reopen(std::size_t level) {
        if (levels_[level].descriptor.get() >= 0) return true;
        std::size_t open = level;
        while (levels_[open].descriptor.get() < 0) --open; // the start folder is always open
        for (std::size_t next = open + 1; next <= level; ++next) {
            Level& folder = levels_[next];
            auto reopened = openExpectedFolderBelow(levels_[next - 1].descriptor.get(), folder.name, folder.identity);
            if (!reopened) {
                const FolderRefusal& refusal = reopened.error();
                problem(path_.substr(0, folder.pathLength), refusal.error,
                        refusal.openedAnother ? WalkFailure::folderReplaced : WalkFailure::openDirectory,
                        folder.number);
                for (std::size_t below = next; below <= level; ++below) levels_[below].pending.clear();
                return false;
            }
            folder.descriptor = std::move(*reopened);
            closeBeyondWindow(next);
        }
        return true;
    }

    // Reads the whole folder at the top of the stack and reports each entry.
    void list(Level& level) {
        const int descriptor = level.descriptor.get();
        if (shared_.handlers.onFolderOpened) shared_.handlers.onFolderOpened(descriptor, level.number);
        for (;;) {
            const ssize_t filled = ::getdents64(descriptor, buffer_.get(), kListingBufferBytes);
            if (filled == 0) return;
            if (filled < 0) {
                problem(path_.substr(0, level.pathLength), PosixError::fromErrno(), WalkFailure::readDirectory,
                        level.number);
                return;
            }
            for (ssize_t offset = 0; offset < filled;) {
                const auto* record = reinterpret_cast<const dirent64*>(buffer_.get() + offset);
                offset += record->d_reclen;
                if (isDotOrDotDot(record->d_name)) continue;
                if (report(level, *record) != Listing::goOn) return;
            }
        }
    }

    enum class Listing { goOn, leaveFolder, stopWalk };

    Listing report(Level& level, const dirent64& record) {
        const char* name = record.d_name;
        Status status{EntryKind::other, 0, 0, {}};
        switch (record.d_type) {
        case DT_LNK: status.kind = EntryKind::symbolicLink; break;
        case DT_REG:
        case DT_DIR:
        case DT_UNKNOWN:
            if (auto read = statusOf(level.descriptor.get(), name)) {
                status = *read;
            } else if (read.error().code == EACCES) {
                // A folder that can be listed but not searched: nothing in it can be measured or
                // reached, which is one problem of the folder, not one per entry.
                problem(path_.substr(0, level.pathLength), read.error(), WalkFailure::readDirectory, level.number);
                level.pending.clear();
                return Listing::leaveFolder;
            } else {
                problem(pathOf(levels_.size() - 1, name), read.error(), WalkFailure::readEntry, level.number);
                return Listing::goOn;
            }
            break;
        default: break;
        }
        std::size_t number = 0;
        if (status.kind == EntryKind::directory) {
            if (!status.identity.sharesMountWith(shared_.root)) {
                problem(pathOf(levels_.size() - 1, name), PosixError::fromCode(EXDEV), WalkFailure::otherMount,
                        level.number);
                return Listing::goOn;
            }
            number = shared_.nextNumber.fetch_add(1, std::memory_order_relaxed);
        }
        const WalkEntry entry{std::string_view(path_).substr(0, level.pathLength),
                              name,
                              status.kind,
                              status.size,
                              isFileOrFolder(status.kind) ? status.identity.device : 0,
                              isFileOrFolder(status.kind) ? status.identity.inode : 0,
                              status.links,
                              level.number,
                              number,
                              thread_};
        const WalkDecision decision = shared_.handlers.onEntry(entry);
        if (decision == WalkDecision::stop) {
            shared_.stop();
            return Listing::stopWalk;
        }
        if (status.kind == EntryKind::directory && decision == WalkDecision::proceed)
            level.pending.push_back({name, number, status.identity});
        return stopped() ? Listing::stopWalk : Listing::goOn;
    }

    SharedWalk& shared_;
    std::size_t thread_;
    std::unique_ptr<char[]> buffer_;
    std::string path_; // the path text of the deepest level
    std::vector<Level> levels_;
};

void SharedWalk::startHelpers() {
    helpersStarted = true;
    for (std::size_t thread = 1; thread < threads; ++thread) {
        pool.addThread();
        try {
            helpers.emplace_back([this, thread](std::stop_token stop) {
                ThreadWalk walk(*this, thread);
                while (auto folder = pool.next(stop)) walk.walk(std::move(*folder));
            });
        } catch (const std::system_error&) {
            pool.withdrawThread(); // no thread to spare: the others share its part
        }
    }
}

bool walkFrom(PosixResult<OwnedDescriptor> start, const std::string& root, const WalkHandlers& handlers,
              std::size_t threads) {
    const auto identity = start ? statusOf(start->get(), "") : std::unexpected(start.error());
    if (!identity) {
        if (handlers.onProblem) handlers.onProblem({root, identity.error(), WalkFailure::openDirectory, 0, 0});
        return false;
    }
    SharedWalk shared{handlers, identity->identity, std::max<std::size_t>(threads, 1)};
    // However the caller's part ends (it may throw), the helpers stop walking before they are joined.
    struct StopWhenDone {
        SharedWalk& shared;
        ~StopWhenDone() { shared.stop(); }
    };
    const StopWhenDone stopWhenDone{shared};
    ThreadWalk walk(shared, 0);
    walk.walk({std::move(*start), root, 0, identity->identity});
    while (auto folder = shared.pool.next({})) walk.walk(std::move(*folder));
    return true;
}

} // namespace

std::string WalkEntry::path() const {
    std::string path(folderPath);
    path.push_back('/');
    path.append(name);
    return path;
}

bool walkDirectoryTree(const std::string& root, const WalkHandlers& handlers, std::size_t threads) {
    return walkFrom(openFolder(root), root, handlers, threads);
}

bool walkDirectoryTree(int rootDescriptor, const std::string& root, const WalkHandlers& handlers, std::size_t threads) {
    // "." gives a description of its own, so the caller's reading position is never moved.
    return walkFrom(openFolderBelow(rootDescriptor, "."), root, handlers, threads);
}

} // namespace vantora
