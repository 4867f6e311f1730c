#include "btrfs_mount.h"

#include "process_launcher.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <unistd.h>

namespace vantora::testing {
namespace {

// Sparse: the file system writes a few megabytes of it.
constexpr std::uintmax_t kImageBytes = std::uintmax_t(256) << 20;

} // namespace

BtrfsMount::BtrfsMount(const std::string& image, const std::string& target) : target_(target) {
    if (::geteuid() != 0) return;
    std::error_code failed;
    { std::ofstream(image, std::ios::binary); }
    std::filesystem::resize_file(image, kImageBytes, failed);
    mounted_ = !failed && runQuietly({"mkfs.btrfs", "-q", "-f", image}) &&
               runQuietly({"mount", "-t", "btrfs", "-o", "loop", image, target});
}

BtrfsMount::~BtrfsMount() {
    // The loop device is let go with the last mount of it.
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
}

bool BtrfsMount::makeSubvolume(const std::string& path) const {
    return runQuietly({"btrfs", "subvolume", "create", path});
}

} // namespace vantora::testing
