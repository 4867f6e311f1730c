// The checks of the names a clear walks and removes by: a name that the folder trail accepts is
// one plain name that can never lead out of the folder it is in (no "/", ".", "..", NUL or empty
// name), and every such name is taken as it is.
#include "cleanup/cache_directory_handle.h"
#include "cleanup/folder_trail.h"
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

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && !name.contains('\0') && !name.contains('/');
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

    // A plan of the empty root with one folder, `name`, in it.
    vantora::CleanupPlan planWithFolder(std::string name) const {
        vantora::CleanupPlan plan;
        plan.root = folder_;
        plan.directoryHandle = handle_;
        plan.folders = {{0, {}, handle_->identity(), 2}, {0, std::move(name), {}, 2}};
        return plan;
    }

private:
    std::string folder_ = "/tmp/vantora-fuzz-root-XXXXXX";
    std::shared_ptr<const vantora::CacheDirectoryHandle> handle_;
};

// Every use of a name refuses any other name before it touches anything (EINVAL); a plain one
// is looked for in the empty root.
void checkName(const FuzzRoot& root, const std::string& name) {
    const bool plain = isPlainName(name);
    const vantora::CleanupPlan plan = root.planWithFolder(name);
    vantora::FolderTrail trail(plan);
    FUZZ_CHECK(trail.reach(0).has_value());
    const auto file = trail.removeFile(name);
    const auto folder = trail.removeEmptyFolder(1);
    const auto entered = trail.reach(1);
    FUZZ_CHECK(!file && !folder && !entered);
    // A plain name is not found (or is too long for the file system), never refused.
    FUZZ_CHECK((file.error().code == EINVAL) == !plain);
    FUZZ_CHECK((folder.error().code == EINVAL) == !plain);
    FUZZ_CHECK(entered.error().folder == 1 && (entered.error().error.code == EINVAL) == !plain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzRoot root;
    checkName(root, std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
