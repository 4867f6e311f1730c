#include "platform/open_files.h"

#include "platform/directory_listing.h"
#include "platform/owned_descriptor.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vantora {
namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;

// A stream over the folder `name` inside `parent`; null when it cannot be opened.
DirectoryStream openStream(int parent, const char* name) {
    OwnedDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return nullptr;
    DirectoryStream stream(::fdopendir(folder.get()));
    if (stream) folder.release();
    return stream;
}

bool isProcessId(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
}

bool isOwnProcess(int proc, const char* pid) {
    struct stat info {};
    return ::fstatat(proc, pid, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// Adds the regular files that the descriptors of process `pid` are open on, counting each
// descriptor looked at against `budget`.
void addFilesOfProcess(int proc, const std::string& pid, OpenFiles& files, std::size_t& budget) {
    const DirectoryStream descriptors = openStream(proc, (pid + "/fd").c_str());
    if (!descriptors) return; // ended, or not ours to read
    const int folder = ::dirfd(descriptors.get());
    while (budget > 0) {
        const dirent* entry = ::readdir(descriptors.get());
        if (entry == nullptr) return;
        if (isDotOrDotDot(entry->d_name)) continue;
        --budget;
        // Followed: each entry leads to what the descriptor is open on, wherever that is. No
        // round trip to a network server for it: the cached figures name the file as well.
        struct statx info {};
        if (::statx(folder, entry->d_name, AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &info) != 0)
            continue;
        if (S_ISREG(info.stx_mode)) files.add({makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino});
    }
}

} // namespace

OpenFiles findOpenFiles(const std::string& procRoot, OpenFileSearchLimits limits) {
    OpenFiles files;
    const DirectoryStream processes = openStream(AT_FDCWD, procRoot.c_str());
    if (!processes) return files;
    const int proc = ::dirfd(processes.get());
    std::size_t processBudget = limits.processes;
    std::size_t descriptorBudget = limits.descriptors;
    while (processBudget > 0 && descriptorBudget > 0) {
        const dirent* entry = ::readdir(processes.get());
        if (entry == nullptr) break;
        if (!isProcessId(entry->d_name) || !isOwnProcess(proc, entry->d_name)) continue;
        --processBudget;
        addFilesOfProcess(proc, entry->d_name, files, descriptorBudget);
    }
    return files;
}

} // namespace vantora
