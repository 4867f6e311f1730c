#pragma once

#include <cstdio>
#include <cstdlib>

namespace vantora::fuzz {

[[noreturn]] inline void checkFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, condition);
    std::abort();
}

} // namespace vantora::fuzz

// A property of every input: a violation aborts, which libFuzzer records as a crash with its input
// and the corpus replay reports as a failed test. Unlike assert, it holds in every build type.
#define FUZZ_CHECK(condition) ((condition) ? void() : ::vantora::fuzz::checkFailed(#condition, __FILE__, __LINE__))
