#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view text);

// The code point that starts at `at`, with `at` moved past it; absent, with `at` unchanged, when
// no well-formed UTF-8 sequence starts there. `at` must be inside the text.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at);

// The first code point of the text; absent when the text is empty or does not begin with a
// well-formed UTF-8 sequence.
std::optional<char32_t> firstCodePoint(std::string_view text);

// Whether Unicode gives the code point a numeric type (decimal digits, other digits and
// numerals, and the ideographs that stand for numbers).
bool isNumericCodePoint(char32_t codePoint);

// Appends the UTF-8 form of the code point; a surrogate or a value above U+10FFFF, which has
// none, appends U+FFFD.
void appendUtf8(std::string& text, char32_t codePoint);

// The text without the spaces and tabs at either end.
std::string_view trimmedBlanks(std::string_view text);

} // namespace vantora
