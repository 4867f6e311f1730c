// Times what a clear adds to find the files in use: one search of /proc for the regular files this
// user's processes hold open, and the check of every planned file of the folders named on the
// command line against what it found. Prints the median of the rounds of each.
#include "cleanup/cleanup_plan.h"
#include "platform/folder_identity.h"
#include "platform/open_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work> double medianMilliseconds(int rounds, Work work) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: open_files_bench ROUNDS [FOLDER...]\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    vantora::OpenFiles open;
    const double search = medianMilliseconds(rounds, [&] { open = vantora::findOpenFiles("/proc"); });
    std::printf("search of /proc: %.2f ms, %zu open files found\n", search, open.size());

    for (int i = 2; i < argc; ++i) {
        const auto identity = vantora::folderIdentityAt(argv[i]);
        if (!identity) {
            std::fprintf(stderr, "open_files_bench: %s: %s\n", argv[i], identity.error().description().c_str());
            return 1;
        }
        const vantora::CleanupPlan plan = vantora::makeCleanupPlan(argv[i], *identity, nullptr);
        std::size_t inUse = 0;
        const double check = medianMilliseconds(rounds, [&] {
            inUse = std::ranges::count_if(plan.files,
                                          [&](const vantora::PlannedFile& file) { return isHeldOpen(file, open); });
        });
        std::printf("check of %zu planned files: %.2f ms, %zu in use\n", plan.files.size(), check, inUse);
    }
    return 0;
}
