#pragma once

#include "support/temp_home.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantora::testing {

// A /proc tree in a temporary folder: one folder per process holding its cmdline and statm.
class FakeProcTree {
public:
    const std::string& path() const { return root_.path(); }

    // A process started as `argv` (shown NUL-separated, as the kernel does) with `rssKB` resident,
    // a whole number of pages.
    void add(int pid, const std::vector<std::string>& argv, std::uint64_t rssKB) const;
    // A process whose two files hold exactly these bytes.
    void addRaw(int pid, const std::string& cmdline, const std::string& statm) const;
    // Descriptor `descriptor` of process `pid` open on `target`: a link to it, as the kernel shows.
    void addDescriptor(int pid, int descriptor, const std::string& target) const;

private:
    TempHome root_;
};

} // namespace vantora::testing
