/*
 * Builds JSON text by appending to one string, with no lookahead. A stack with one flag per open
 * container decides commas, line breaks and indentation: keys, values and opening brackets pass
 * through beforeElement, which writes the separator that is due, and closing brackets pop the
 * stack. A key is itself written as a string value, then leaves a flag behind so that what follows
 * it stays on its line without a comma.
 */
#include "cli/json_writer.h"

#include "platform/utf8_text.h"

#include <charconv>
#include <cmath>

namespace vantora {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// Bytes that go out as they are, which is nearly every byte of a path.
bool isPlain(unsigned char byte) {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

} // namespace

JsonWriter& JsonWriter::key(std::string_view name) {
    value(name);
    text_ += layout_ == Layout::indented ? ": " : ":";
    // Set only once the name is out: set earlier, the name itself would use up the flag and go
    // without its comma and line break.
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    beforeElement();
    text_ += '"';
    appendEscaped(text);
    text_ += '"';
    return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
    beforeElement();
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    text_.append(digits, written.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(bool truth) {
    beforeElement();
    text_ += truth ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    // Handed over before beforeElement runs, since null() calls it too and a second call would add
    // another comma.
    if (!std::isfinite(number)) return null();
    beforeElement();
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, number); // shortest exact form
    // to_chars writes no terminating NUL, so the length comes from its end pointer. 3.0 arrives as
    // "3" and leaves as "3.0", while "1e+30" stays as it is.
    const std::string_view shortest(digits, std::size_t(written.ptr - digits));
    text_ += shortest;
    // A whole number keeps a decimal point, so that readers take it as a real number.
    if (shortest.find_first_of(".e") == std::string_view::npos) text_ += ".0";
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeElement();
    text_ += "null";
    return *this;
}

JsonWriter& JsonWriter::written(std::string_view json) {
    beforeElement();
    text_ += json;
    return *this;
}

std::string JsonWriter::finish() && {
    text_ += '\n';
    return std::move(text_);
}

JsonWriter& JsonWriter::open(char bracket) {
    beforeElement();
    text_ += bracket;
    containerIsEmpty_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    const bool wasEmpty = containerIsEmpty_.back();
    // Popped before the line break, so that the bracket is indented like the line that opened its
    // container. An empty container gets no break and reads [] or {}.
    containerIsEmpty_.pop_back();
    if (!wasEmpty) breakLine();
    text_ += bracket;
    return *this;
}

void JsonWriter::beforeElement() {
    if (afterKey_) { // the value of a member goes on the key's line
        afterKey_ = false;
        return;
    }
    // A value outside any container has nothing to be separated from.
    if (containerIsEmpty_.empty()) return;
    if (!containerIsEmpty_.back()) text_ += ',';
    containerIsEmpty_.back() = false;
    breakLine();
}

void JsonWriter::breakLine() {
    if (layout_ == Layout::oneLine) return;
    text_ += '\n';
    text_.append(2 * containerIsEmpty_.size(), ' ');
}

void JsonWriter::appendEscaped(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // A run of plain bytes is copied in one append; only the byte that ends it is decoded.
        std::size_t plainEnd = at;
        while (plainEnd < text.size() && isPlain(static_cast<unsigned char>(text[plainEnd]))) ++plainEnd;
        text_.append(text.substr(at, plainEnd - at));
        at = plainEnd;
        if (at == text.size()) break;

        const std::size_t start = at;
        const auto codePoint = nextCodePoint(text, at);
        if (!codePoint) {
            text_ += kReplacementCharacter;
            ++at;
        } else if (*codePoint == '"' || *codePoint == '\\') {
            text_ += '\\';
            text_ += char(*codePoint);
        } else if (*codePoint == '\n') {
            text_ += "\\n";
        } else if (*codePoint == '\t') {
            text_ += "\\t";
        } else if (*codePoint == '\r') {
            text_ += "\\r";
        } else if (*codePoint < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            text_ += "\\u00";
            text_ += kHex[*codePoint >> 4];
            text_ += kHex[*codePoint & 0xF];
        } else {
            text_.append(text.substr(start, at - start));
        }
    }
}

} // namespace vantora
