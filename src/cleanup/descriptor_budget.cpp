/*
 * Halves the process's descriptor limit, rounding down: 255 gives 127.
 */
#include "cleanup/descriptor_budget.h"

#include "platform/descriptor_limit.h"

namespace vantora {

std::size_t clearDescriptorBudget() {
    return openDescriptorLimit() / 2;
}

} // namespace vantora
