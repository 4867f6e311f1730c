/*
 * Reads the soft descriptor limit with getrlimit and caps it, so that a caller never gets more
 * than 1,048,576.
 */
#include "descriptor_limit.h"

#include <sys/resource.h>

namespace vantora {
namespace {

constexpr std::size_t kUnlimited = std::size_t(1) << 20;

} // namespace

std::size_t openDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kUnlimited)
        return kUnlimited;
    return static_cast<std::size_t>(limit.rlim_cur);
}

} // namespace vantora
