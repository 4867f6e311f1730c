// The directory handle's checks of relative paths: a path it accepts can never leave the pinned
// root, and every path made only of ordinary names is accepted as it is.
#include "cleanup/cache_directory_handle.h"
#include "fuzz_check.h"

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

// An empty folder for the process's lifetime, given in an unusual but valid form so that the
// handle knows it under several prefixes.
class FuzzRoot {
public:
    FuzzRoot() {
        if (::mkdtemp(folder_.data()) == nullptr) std::abort();
        auto opened = vantora::CacheDirectoryHandle::open(folder_ + "/.");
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

void checkComponents(std::string_view relative) {
    const auto names = vantora::CacheDirectoryHandle::components(relative);
    FUZZ_CHECK(names.has_value() == isOrdinaryPath(relative));
    if (!names) return;
    std::string rejoined;
    for (std::size_t i = 0; i < names->size(); ++i) {
        FUZZ_CHECK(isOrdinaryName((*names)[i]));
        rejoined.append(i > 0 ? "/" : "").append((*names)[i]);
    }
    FUZZ_CHECK(rejoined == relative);
}

// An accepted entry is some form of the root, a slash and an ordinary path.
void checkEntry(const vantora::CacheDirectoryHandle& handle, const std::string& entry) {
    const auto relative = handle.relativePath(entry);
    if (!relative) return;
    FUZZ_CHECK(isOrdinaryPath(*relative));
    bool rejoins = false;
    for (const std::string& prefix : handle.prefixes()) rejoins |= prefix + "/" + *relative == entry;
    FUZZ_CHECK(rejoins);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzRoot root;
    const std::string input(reinterpret_cast<const char*>(data), size);
    checkComponents(input);
    checkEntry(root.handle(), input);
    for (const std::string& prefix : root.handle().prefixes()) {
        const std::string entry = prefix + "/" + input;
        checkEntry(root.handle(), entry);
        // Below every form of the root, an ordinary path comes back as it is.
        if (isOrdinaryPath(input)) FUZZ_CHECK(root.handle().relativePath(entry) == input);
    }
    return 0;
}
