#include "version_compare.h"

#include "platform/digit_run.h"

#include <cstddef>

namespace vantora {
namespace {

// Reads successive digit runs; after the last one it yields zeros, so "2" and "2.0.0" compare equal.
class NumberReader {
public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSeparators();
        return position_ == text_.size();
    }

    // The next number as takeDigitRun gives it; empty stands for zero.
    std::string_view next() {
        skipSeparators();
        return takeDigitRun(text_, position_);
    }

private:
    void skipSeparators() {
        while (position_ < text_.size() && !isAsciiDigit(text_[position_])) ++position_;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

int compareVersions(std::string_view a, std::string_view b) {
    NumberReader left(a);
    NumberReader right(b);
    while (!left.atEnd() || !right.atEnd()) {
        if (const auto order = compareDigitRuns(left.next(), right.next()); order != 0) return order < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace vantora
