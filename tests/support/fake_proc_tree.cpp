/*
 * Writes the files of made-up processes below a temporary root, laid out the way Linux lays out
 * /proc, so that code reading processes can be pointed at it.
 */
#include "fake_proc_tree.h"

#include <stdexcept>
#include <unistd.h>

namespace vantora::testing {

void FakeProcTree::add(int pid, const std::vector<std::string>& argv, std::uint64_t rssKB) const {
    const auto pageKB = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
    if (rssKB % pageKB != 0) throw std::invalid_argument("a resident size is a whole number of pages");
    std::string cmdline;
    for (const std::string& argument : argv) cmdline += argument + '\0';
    // The second number is the resident size in pages: with 4 KB pages, 8 KB is written as 2, and
    // 10 KB is refused above.
    addRaw(pid, cmdline, "9999 " + std::to_string(rssKB / pageKB) + " 10 1 0 50 0\n");
}

void FakeProcTree::addRaw(int pid, const std::string& cmdline, const std::string& statm) const {
    const std::string folder = std::to_string(pid);
    root_.writeFile(folder + "/cmdline", cmdline);
    root_.writeFile(folder + "/statm", statm);
}

void FakeProcTree::addDescriptor(int pid, int descriptor, const std::string& target) const {
    root_.makeSymlink(std::to_string(pid) + "/fd/" + std::to_string(descriptor), target);
}

} // namespace vantora::testing
