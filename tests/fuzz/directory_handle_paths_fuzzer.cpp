// The directory handle's checks of relative paths: a path it accepts can never leave the pinned
// root, and every path made only of ordinary names is accepted as it is.
#include "cleanup/cache_directory_handle.h"
#include "fuzz_check.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace {

bool isOrdinaryName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && !name.contains('\0') && !name.contains('/');
}

// The oracle: every piece between slashes is an ordinary name.
bool isOrdinaryPath(std::string_view path) {
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        if (!isOrdinaryName(path.substr(start, slash - start))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// An empty folder for the process's lifetime, pinned by a handle.
class FuzzRoot {
public:
    FuzzRoot() {
        if (::mkdtemp(folder_.data()) == nullptr) std::abort();
        auto opened = vantora::CacheDirectoryHandle::open(folder_);
        if (!opened) std::abort();
        handle_ = std::move(*opened);
    }
    ~FuzzRoot() {
        handle_.reset();
        ::rmdir(folder_.c_str());
    }
    FuzzRoot(const FuzzRoot&) = delete;
    FuzzRoot& operator=(const FuzzRoot&) = delete;

    const vantora::CacheDirectoryHandle& handle() const { return *handle_; }

private:
    std::string folder_ = "/tmp/vantora-fuzz-root-XXXXXX";
    std::shared_ptr<const vantora::CacheDirectoryHandle> handle_;
};

// A removal refuses any other path before it touches anything (EINVAL); an ordinary one walks
// into the empty root and finds nothing there to remove.
void checkRemovals(const vantora::CacheDirectoryHandle& handle, std::string_view relative) {
    const bool ordinary = isOrdinaryPath(relative);
    const auto file = handle.removeFile(relative);
    const auto folder = handle.removeEmptyDirectory(relative);
    FUZZ_CHECK(!file && !folder);
    FUZZ_CHECK((file.error().code == EINVAL) == !ordinary);
    FUZZ_CHECK((folder.error().code == EINVAL) == !ordinary);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzRoot root;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkRemovals(root.handle(), input);
    return 0;
}
