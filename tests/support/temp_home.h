#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantora::testing {

// A temporary folder that a test fills with folders, sparse files of chosen logical length,
// symbolic links and unreadable folders; removed (permissions restored) when it goes.
class TempHome {
public:
    // Below the system's temporary folder, or below `parent`.
    TempHome();
    explicit TempHome(const std::string& parent);
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }
    // `relative` joined to the root.
    std::string at(const std::string& relative) const;

    // Each creates missing parent folders and returns the absolute path.
    std::string makeDir(const std::string& relative) const;
    std::string makeFile(const std::string& relative, std::uint64_t logicalSize = 0) const;
    std::string writeFile(const std::string& relative, const std::string& contents) const;
    std::string makeSymlink(const std::string& relative, const std::string& target) const;
    std::string makeFifo(const std::string& relative) const;
    void setMode(const std::string& relative, unsigned mode) const;
    // A chain of `levels` nested folders called `name` below `relative`, each holding a file "f"
    // of `fileBytes`; built by single names, so it may reach far beyond PATH_MAX.
    void makeChain(const std::string& relative, std::size_t levels, const std::string& name,
                   std::uint64_t fileBytes) const;

private:
    std::string path_;
};

// A folder whose file system takes files of 2^63 - 1 bytes (tmpfs does, ext4 stops at 16 TiB), to
// hold a TempHome; empty when there is none.
std::string hugeFileParent();

// Whether permission checks apply to this process (root bypasses them unless it dropped the
// capabilities that let it).
bool permissionsAreEnforced();

// Makes file permissions apply to root too, for the whole test process, the threads it starts
// afterwards and the programs it runs: gives up the two capabilities that override them.
void dropPermissionOverrides();

// The number of descriptors this process has open.
int openDescriptorCount();

} // namespace vantora::testing
