#pragma once

#include <string>

namespace vantora::testing {

// A btrfs file system made in the image file `image` and loop-mounted on the folder `target` for
// as long as it lives, where this machine permits (root, loop devices, btrfs-progs installed).
class BtrfsMount {
public:
    BtrfsMount(const std::string& image, const std::string& target);
    ~BtrfsMount();
    BtrfsMount(const BtrfsMount&) = delete;
    BtrfsMount& operator=(const BtrfsMount&) = delete;

    bool isMounted() const { return mounted_; }
    // Makes the subvolume `path` (inside the mount): it has a device number of its own.
    bool makeSubvolume(const std::string& path) const;

private:
    std::string target_;
    bool mounted_ = false;
};

} // namespace vantora::testing
