// Version comparison is a total order on any texts: the newest release is the same whichever way
// a feed lists them.
#include "fuzz_check.h"
#include "shell/version_compare.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

int sign(int order) {
    return (order > 0) - (order < 0);
}

// Three versions from one input, separated by NUL bytes (missing ones are empty).
std::array<std::string_view, 3> versionsIn(std::string_view input) {
    std::array<std::string_view, 3> versions;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const std::size_t end = i + 1 < versions.size() ? std::min(input.find('\0'), input.size()) : input.size();
        versions[i] = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    return versions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vantora::compareVersions;
    const auto [a, b, c] = versionsIn(std::string_view(reinterpret_cast<const char*>(data), size));

    FUZZ_CHECK(compareVersions(a, a) == 0);
    FUZZ_CHECK(sign(compareVersions(a, b)) == -sign(compareVersions(b, a)));
    if (compareVersions(a, b) <= 0 && compareVersions(b, c) <= 0) FUZZ_CHECK(compareVersions(a, c) <= 0);
    if (compareVersions(a, b) == 0) FUZZ_CHECK(sign(compareVersions(a, c)) == sign(compareVersions(b, c)));
    // A trailing zero part names the same version ("2" and "2.0").
    FUZZ_CHECK(compareVersions(std::string(a) + ".0", a) == 0);
    return 0;
}
