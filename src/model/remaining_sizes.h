#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantora {

// The size still to go of one item of a clear, by its place in the clear's list of items.
struct RemainingSize {
    std::size_t item;
    std::uint64_t bytes;

    friend bool operator==(const RemainingSize&, const RemainingSize&) = default;
};

// A clear's remaining size per item, their sum and what changed since it was last published.
// Every operation costs the same whatever the number of items, so that a clear of thousands of
// folders publishes only what moved. Worker only.
class RemainingSizes {
public:
    explicit RemainingSizes(std::size_t items) : bytes_(items, 0), isChanged_(items, false) {}

    std::uint64_t at(std::size_t item) const { return bytes_[item]; }
    void set(std::size_t item, std::uint64_t bytes);
    // The sum over all items; the largest count when it does not fit.
    std::uint64_t total() const;
    // The items set since the last call, each once with its latest size, in the order first set.
    std::vector<RemainingSize> takeChanges();

private:
    std::vector<std::uint64_t> bytes_;
    std::vector<bool> isChanged_;
    std::vector<std::size_t> changed_;
    // The sum in two words (low + high * 2^64), so that it stays exact as sizes go up and down.
    std::uint64_t totalLow_ = 0;
    std::uint64_t totalHigh_ = 0;
};

} // namespace vantora
