#include "version_compare.h"

#include <cctype>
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

    // The next number with its leading zeros dropped, as digits; empty stands for zero.
    std::string_view next() {
        skipSeparators();
        while (position_ < text_.size() && text_[position_] == '0') ++position_;
        const std::size_t start = position_;
        while (position_ < text_.size() && isDigit(text_[position_])) ++position_;
        return text_.substr(start, position_ - start);
    }

private:
    static bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
    void skipSeparators() {
        while (position_ < text_.size() && !isDigit(text_[position_])) ++position_;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// Compares digit strings without leading zeros, of any length.
int compareNumbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

int compareVersions(std::string_view a, std::string_view b) {
    NumberReader left(a);
    NumberReader right(b);
    while (!left.atEnd() || !right.atEnd()) {
        if (const int order = compareNumbers(left.next(), right.next()); order != 0) return order;
    }
    return 0;
}

} // namespace vantora
