#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace vantora {

// A file by what names it on the system: its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The regular files some process holds open.
class OpenFiles {
public:
    bool contains(const FileIdentity& file) const { return files_.contains(file); }
    bool empty() const { return files_.empty(); }
    std::size_t size() const { return files_.size(); }
    void add(const FileIdentity& file) { files_.insert(file); }

private:
    struct Hash {
        std::size_t operator()(const FileIdentity& file) const {
            return std::hash<std::uint64_t>{}(file.inode ^ (file.device * 0x9e3779b97f4a7c15ULL));
        }
    };
    std::unordered_set<FileIdentity, Hash> files_;
};

// How far `findOpenFiles` looks, so that a system with a great many processes or descriptors
// costs a bounded time (each descriptor is one statx, about a microsecond): beyond these, in
// the order the processes are listed, files held open go unseen.
struct OpenFileSearchLimits {
    std::size_t processes = 8192;
    std::size_t descriptors = 131072; // in all processes together
};

// The regular files held open through a descriptor by the processes of this user (the effective
// user, who owns their folders in `procRoot`; "/proc" on the system), found by following each
// entry of `procRoot/PID/fd` to what it is open on. A process that ends meanwhile, or whose
// descriptors cannot be read, is passed over without a word; nothing here fails as a whole.
OpenFiles findOpenFiles(const std::string& procRoot, OpenFileSearchLimits limits = {});

} // namespace vantora
