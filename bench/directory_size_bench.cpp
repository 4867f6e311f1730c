// Sizes the folders named on the command line the way a scan does (a cancellation token and a
// progress sink that publishes at most once per second) and prints their total, so that the
// sizing can be compared with `du -sb` on the same folders.
#include "inventory/cache_records.h"
#include "inventory/cache_scan_cancellation.h"
#include "inventory/directory_size.h"

#include <chrono>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    auto cancellation = std::make_shared<vantora::CacheScanCancellation>();
    Clock::time_point lastPublished{};
    std::int64_t publications = 0;
    vantora::ScanContext context("", cancellation, [&](const vantora::CacheScanProgress&) {
        const auto now = Clock::now();
        if (now - lastPublished < std::chrono::seconds(1)) return;
        lastPublished = now;
        ++publications;
    });

    std::uint64_t total = 0;
    for (int i = 1; i < argc; ++i) {
        const std::uint64_t size = vantora::directorySize(context, argv[i]);
        std::printf("%llu\t%s\n", static_cast<unsigned long long>(size), argv[i]);
        total += size;
    }
    std::printf("%llu\ttotal (%zu warnings, %lld progress publications)\n", static_cast<unsigned long long>(total),
                context.warnings().size(), static_cast<long long>(publications));
    return 0;
}
