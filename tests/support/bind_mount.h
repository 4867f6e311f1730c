#pragma once

#include <string>
#include <sys/mount.h>

namespace vantora::testing {

// `source` bind-mounted on `target` for as long as it lives, where this process may mount.
class BindMount {
public:
    BindMount(const std::string& source, const std::string& target) : target_(target) {
        mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool isMounted() const { return mounted_; }

private:
    std::string target_;
    bool mounted_ = false;
};

} // namespace vantora::testing
