/*
 * Lists folders and reads the status or link text of single paths, handing back a failed system
 * call as a PosixError value. listDirectory takes each entry's kind from the listing itself and
 * falls back to a status call only where the file system gives none. That fallback and
 * statNoFollow both classify through kindOfMode, so they agree on what an entry is.
 */
#include "directory_listing.h"

#include "folder_identity.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::uint64_t logicalSize(const struct stat& info) {
    // Anything but a regular file counts as 0; the sign check keeps a negative length from turning
    // into a huge unsigned one.
    return S_ISREG(info.st_mode) && info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
}

// The kind the listing gives, where the file system gives one: most do, and asking each entry
// again would cost a system call apiece (8,000 of them for a caches folder of 8,000 entries).
std::optional<EntryKind> kindOfListedType(unsigned char type) {
    switch (type) {
    case DT_REG: return EntryKind::regularFile;
    case DT_DIR: return EntryKind::directory;
    case DT_LNK: return EntryKind::symbolicLink;
    // Absent rather than `other`, which makes listDirectory ask for the status of this entry.
    case DT_UNKNOWN: return std::nullopt;
    default: return EntryKind::other;
    }
}

} // namespace

EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regularFile;
    if (S_ISDIR(mode)) return EntryKind::directory;
    if (S_ISLNK(mode)) return EntryKind::symbolicLink;
    return EntryKind::other;
}

bool isDotOrDotDot(const char* name) {
    // Each byte is read only after the one before it proved not to be the end, so short names are
    // not overrun; ".config" and "..a" do not match.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

PosixResult<std::vector<DirectoryEntry>> listDirectory(const std::string& path) {
    PosixResult<OwnedDescriptor> folder = openFolderThroughLinks(path);
    if (!folder) return std::unexpected(folder.error());
    // fdopendir takes over the descriptor only on success, so `folder` keeps it until the stream
    // exists.
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folder->get()));
    if (!dir) return std::unexpected(PosixError::fromErrno());
    folder->release(); // closed with the stream from now on
    std::vector<DirectoryEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on failure, and only a changed errno tells them
        // apart; it is cleared before each call because the calls in between may set it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            // A failure midway discards the entries read so far, so a caller never takes a partial
            // list for a whole one.
            if (errno != 0) return std::unexpected(PosixError::fromErrno());
            return entries;
        }
        if (isDotOrDotDot(entry->d_name)) continue;
        if (const auto listed = kindOfListedType(entry->d_type)) {
            entries.push_back({entry->d_name, *listed});
            continue;
        }
        struct stat info {};
        // Asked relative to the open folder, without following links. An entry that has vanished
        // since it was listed stays in the list as `other`.
        const bool known = ::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0;
        entries.push_back({entry->d_name, known ? kindOfMode(info.st_mode) : EntryKind::other});
    }
}

PosixResult<EntryStatus> statNoFollow(const std::string& path) {
    if (path.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::unexpected(PosixError::fromErrno());
    return EntryStatus{kindOfMode(info.st_mode), logicalSize(info)};
}

PosixResult<std::string> linkTarget(const std::string& path) {
    if (path.contains('\0')) return std::unexpected(PosixError::fromCode(EINVAL));
    // A text that fills the buffer may have been cut: it is read again into a larger one.
    for (std::size_t capacity = 256;; capacity *= 2) {
        std::string target(capacity, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return std::unexpected(PosixError::fromErrno());
        // readlink adds no terminating NUL, so the length marks the end. With a buffer of 256, a
        // length of 255 is accepted and 256 leads to another try with 512.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
    }
}

} // namespace vantora
