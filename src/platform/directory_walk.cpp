#include "directory_walk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regularFile;
    if (S_ISDIR(mode)) return EntryKind::directory;
    if (S_ISLNK(mode)) return EntryKind::symbolicLink;
    return EntryKind::other;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A DIR stream on a descriptor just opened for it; the descriptor is closed if that fails.
PosixResult<DirHandle> streamOn(int fd) {
    if (fd < 0) return std::unexpected(PosixError::fromErrno());
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const auto error = PosixError::fromErrno();
        ::close(fd);
        return std::unexpected(error);
    }
    return DirHandle(dir);
}

// Opens a folder below `parent` (or a path when `parent` is AT_FDCWD) as a DIR stream.
PosixResult<DirHandle> openDirectory(int parent, const char* name, int extraFlags) {
    return streamOn(::openat(parent, name, kDirectoryFlags | extraFlags));
}

// Kind and size of one entry; stats only when the kind alone does not tell enough.
PosixResult<EntryStatus> statusOf(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
    case DT_DIR: return EntryStatus{EntryKind::directory, 0};
    case DT_LNK: return EntryStatus{EntryKind::symbolicLink, 0};
    case DT_UNKNOWN:
    case DT_REG: break;
    default: return EntryStatus{EntryKind::other, 0};
    }
    struct stat info {};
    if (::fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(PosixError::fromErrno());
    const EntryKind kind = kindOfMode(info.st_mode);
    const std::uint64_t size = kind == EntryKind::regularFile && info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
    return EntryStatus{kind, size};
}

// Reads the next entry, telling the end of the folder from a read error.
PosixResult<dirent*> nextEntry(DIR* dir) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (entry == nullptr && errno != 0) return std::unexpected(PosixError::fromErrno());
    return entry;
}

} // namespace

PosixResult<std::vector<DirectoryEntry>> listDirectory(const std::string& path) {
    auto dir = openDirectory(AT_FDCWD, path.c_str(), 0);
    if (!dir) return std::unexpected(dir.error());
    std::vector<DirectoryEntry> entries;
    for (;;) {
        auto entry = nextEntry(dir->get());
        if (!entry) return std::unexpected(entry.error());
        if (*entry == nullptr) return entries;
        if (isDotOrDotDot((*entry)->d_name)) continue;
        auto status = statusOf(::dirfd(dir->get()), **entry);
        entries.push_back({(*entry)->d_name, status ? status->kind : EntryKind::other});
    }
}

PosixResult<EntryStatus> statNoFollow(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::unexpected(PosixError::fromErrno());
    const EntryKind kind = kindOfMode(info.st_mode);
    return EntryStatus{kind, kind == EntryKind::regularFile && info.st_size > 0 ? std::uint64_t(info.st_size) : 0};
}

namespace {

// Opens a stream of its own on a folder the caller holds open, from its first entry.
PosixResult<DirHandle> reopenDirectory(int descriptor) {
    auto dir = streamOn(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (dir) ::rewinddir(dir->get()); // the duplicate shares the reading position with the original
    return dir;
}

bool walkOpenTree(DirHandle rootDir, const std::string& root, const WalkHandlers& handlers) {
    // One open folder per level; `path` grows and shrinks with the stack.
    struct Level {
        DirHandle dir;
        std::size_t pathLength;
    };
    std::vector<Level> stack;
    std::string path = root;
    stack.push_back({std::move(rootDir), path.size()});
    const std::size_t relativeStart = root.size() + 1;

    while (!stack.empty()) {
        Level& level = stack.back();
        path.resize(level.pathLength);
        auto next = nextEntry(level.dir.get());
        if (!next || *next == nullptr) {
            if (!next) handlers.onError(path, next.error(), WalkFailure::readDirectory);
            stack.pop_back();
            continue;
        }
        const dirent& raw = **next;
        if (isDotOrDotDot(raw.d_name)) continue;

        path.push_back('/');
        const std::size_t nameStart = path.size();
        path.append(raw.d_name);
        const int dirFd = ::dirfd(level.dir.get());
        auto status = statusOf(dirFd, raw);
        if (!status) {
            handlers.onError(path, status.error(), WalkFailure::readEntry);
            continue;
        }
        const std::string_view fullPath(path);
        const WalkEntry entry{
            fullPath, fullPath.substr(relativeStart), fullPath.substr(nameStart), status->kind, status->size, dirFd};
        const WalkDecision decision = handlers.onEntry(entry);
        if (decision == WalkDecision::stop) return true;
        if (status->kind != EntryKind::directory || decision == WalkDecision::skipContents) continue;

        auto child = openDirectory(dirFd, raw.d_name, O_NOFOLLOW);
        if (!child) {
            handlers.onError(path, child.error(), WalkFailure::openDirectory);
            continue;
        }
        stack.push_back({std::move(*child), path.size()});
    }
    return true;
}

} // namespace

bool walkDirectoryTree(const std::string& root, const WalkHandlers& handlers) {
    auto rootDir = openDirectory(AT_FDCWD, root.c_str(), O_NOFOLLOW);
    if (!rootDir) {
        handlers.onError(root, rootDir.error(), WalkFailure::openDirectory);
        return false;
    }
    return walkOpenTree(std::move(*rootDir), root, handlers);
}

bool walkDirectoryTree(int rootDescriptor, const std::string& root, const WalkHandlers& handlers) {
    auto rootDir = reopenDirectory(rootDescriptor);
    if (!rootDir) {
        handlers.onError(root, rootDir.error(), WalkFailure::openDirectory);
        return false;
    }
    return walkOpenTree(std::move(*rootDir), root, handlers);
}

} // namespace vantora
