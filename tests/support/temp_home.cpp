/*
 * Builds throwaway folder trees on the real file system for tests and removes them again, also
 * after a test has locked parts of them. The constructor makes the root with mkdtemp, the makers
 * turn a relative name into a path through at(), and the destructor restores permissions before it
 * deletes. The free functions below deal with the process and the machine instead. Among them,
 * dropPermissionOverrides has to run before permissionsAreEnforced can answer true for root, since
 * the one clears the capability bits that the other reads.
 */
#include "temp_home.h"

#include "platform/folder_identity.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantora::testing {

TempHome::TempHome() : TempHome(fs::temp_directory_path().string()) {}

// The default constructor delegates here. mkdtemp overwrites the six X of the pattern in place, so
// the string must be writable, and path_ is taken from it only afterwards.
TempHome::TempHome(const std::string& parent) {
    std::string pattern = (fs::path(parent) / "vantora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempHome::~TempHome() {
    // Errors go into this object because a destructor must not throw; the clean-up carries on past
    // an entry it cannot change.
    std::error_code ignored;
    // Give back the permissions a test took away so that everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Runs before the iterator steps on, since that step opens the folder and would skip one
        // that is still locked. Symbolic links are left alone: changing permissions through one
        // would reach a folder outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    ::chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ignored);
}

std::string hugeFileParent() {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
        std::string probe = std::string(parent) + "/vantora-huge-XXXXXX";
        const OwnedDescriptor file(::mkostemp(probe.data(), O_CLOEXEC));
        if (file.get() < 0) continue;
        // Setting the length writes no blocks, so this asks about the file size limit and not
        // about free space.
        const bool fits = ::ftruncate(file.get(), std::numeric_limits<off_t>::max()) == 0;
        ::unlink(probe.c_str());
        if (fits) return parent;
    }
    return {};
}

std::string TempHome::at(const std::string& relative) const {
    // An empty name gives the root without a trailing slash; "a/b" gives the root followed by
    // "/a/b".
    return relative.empty() ? path_ : path_ + "/" + relative;
}

std::string TempHome::makeDir(const std::string& relative) const {
    const auto full = at(relative);
    fs::create_directories(full);
    return full;
}

std::string TempHome::makeFile(const std::string& relative, std::uint64_t logicalSize) const {
    const auto full = at(relative);
    fs::create_directories(fs::path(full).parent_path());
    const OwnedDescriptor file(::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) throw std::runtime_error("cannot create " + full);
    // Sparse: no blocks written.
    if (::ftruncate(file.get(), static_cast<off_t>(logicalSize)) != 0) throw std::runtime_error("cannot size " + full);
    return full;
}

void TempHome::makeChain(const std::string& relative, std::size_t levels, const std::string& name,
                         std::uint64_t fileBytes) const {
    const std::runtime_error failure("cannot build the chain below " + at(relative));
    PosixResult<OwnedDescriptor> folder = openFolder(makeDir(relative));
    for (std::size_t level = 0; level < levels && folder; ++level) {
        // The kernel gets a single name relative to the folder made last, so the path length limit
        // does not apply. A folder of that name already there counts as a failure.
        if (::mkdirat(folder->get(), name.c_str(), 0755) != 0) throw failure;
        folder = openFolderBelow(folder->get(), name);
        if (!folder) break;
        const OwnedDescriptor file(::openat(folder->get(), "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.get() < 0 || ::ftruncate(file.get(), static_cast<off_t>(fileBytes)) != 0) throw failure;
    }
    // Reached with an error when the starting folder did not open, which skips the loop, or when a
    // level just made did not.
    if (!folder) throw failure;
}

std::string TempHome::writeFile(const std::string& relative, const std::string& contents) const {
    const auto full = at(relative);
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << contents;
    return full;
}

std::string TempHome::makeSymlink(const std::string& relative, const std::string& target) const {
    const auto full = at(relative);
    fs::create_directories(fs::path(full).parent_path());
    fs::create_symlink(target, full);
    return full;
}

std::string TempHome::makeFifo(const std::string& relative) const {
    const auto full = at(relative);
    fs::create_directories(fs::path(full).parent_path());
    if (::mkfifo(full.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
    return full;
}

void TempHome::setMode(const std::string& relative, unsigned mode) const {
    if (::chmod(at(relative).c_str(), static_cast<mode_t>(mode)) != 0) throw std::runtime_error("chmod failed");
}

bool permissionsAreEnforced() {
    if (::geteuid() != 0) return true;
    // Root is held to file permissions only once it has given up the capabilities that bypass them.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Both capabilities have numbers below 32, so their bits lie in the first of the two 32-bit
    // words: bits 1 and 2, a mask of 6.
    return (data[0].effective & (1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH)) == 0;
}

void dropPermissionOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    // Out of the bounding set too, so that programs the tests start cannot regain them.
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    // The sets read by capget are written back with just these two bits cleared, so the other
    // capabilities stay. capset acts on the calling thread, hence the call before other threads
    // start.
    data[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
    ::syscall(SYS_capset, &header, data);
}

int openDescriptorCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    // With descriptors 0, 1 and 2 open, the listing shows four entries and the result is 3.
    return count - 1; // the listing's own descriptor
}

} // namespace vantora::testing
