#pragma once

#include <cstdint>
#include <string>

namespace vantora {

// Byte counts as the panel shows them: binary multiples labelled B, KB, MB and GB, a '.' as
// decimal point whatever the locale. The largest count is what a saturated sum of sizes gives,
// and its number reads "≥ 17179869184.00": that much or more.
struct CacheSizeText {
    static std::string number(std::uint64_t bytes);
    static std::string unit(std::uint64_t bytes);
    static std::string description(std::uint64_t bytes);
};

} // namespace vantora
