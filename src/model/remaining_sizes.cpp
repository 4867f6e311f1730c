/*
 * Keeps the sum current by taking out an item's old size and adding the new one, so total never
 * walks the items.
 */
#include "model/remaining_sizes.h"

#include <limits>

namespace vantora {

void RemainingSizes::set(std::size_t item, std::uint64_t bytes) {
    const std::uint64_t before = bytes_[item];
    // The high word absorbs the wrap-around: with high 1, low 5 and a size going from 7 to 0, low
    // becomes 2^64 - 2 and high 0.
    if (totalLow_ < before) --totalHigh_; // borrow
    totalLow_ -= before;
    totalLow_ += bytes;
    if (totalLow_ < bytes) ++totalHigh_; // carry
    bytes_[item] = bytes;
    if (!isChanged_[item]) {
        isChanged_[item] = true;
        changed_.push_back(item);
    }
}

std::uint64_t RemainingSizes::total() const {
    return totalHigh_ != 0 ? std::numeric_limits<std::uint64_t>::max() : totalLow_;
}

std::vector<RemainingSize> RemainingSizes::takeChanges() {
    std::vector<RemainingSize> changes;
    changes.reserve(changed_.size());
    for (const std::size_t item : changed_) {
        changes.push_back({item, bytes_[item]});
        isChanged_[item] = false;
    }
    changed_.clear();
    return changes;
}

} // namespace vantora
