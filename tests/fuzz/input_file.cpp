/*
 * One anonymous memory file serves each input in turn: it is emptied and refilled per write, so
 * its path stays the same, and a reported system call error aborts the run.
 */
#include "input_file.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace vantora::fuzz {
namespace {

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::abort();
}

} // namespace

InputFile::InputFile() : descriptor_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (descriptor_.get() < 0) fail("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(descriptor_.get());
}

const std::string& InputFile::write(std::string_view data) {
    // Without this, a shorter input would keep the previous one's tail.
    if (::ftruncate(descriptor_.get(), 0) != 0) fail("ftruncate");
    // pwrite may take only part of the data, so the rest follows at the next offset.
    for (std::size_t written = 0; written < data.size();) {
        const ssize_t count = ::pwrite(descriptor_.get(), data.data() + written, data.size() - written, off_t(written));
        if (count < 0) fail("pwrite");
        written += std::size_t(count);
    }
    return path_;
}

} // namespace vantora::fuzz
