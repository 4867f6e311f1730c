#pragma once

#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// The pieces of the line-based configuration texts read here (preference files, user.reg, YAML,
// desktop entries) that do not depend on what a file says: lines, quoted values and numbers, read
// byte by byte with no locale.

// The lines of a text whose lines end in a line feed, a carriage return before it dropped (Unix or
// Windows line ends), cut one at a time as they are read: a file of many megabytes costs no list.
// A text that ends in a line feed has an empty last line; an empty text has no line.
inline auto lineFeedLines(std::string_view text) {
    return text | std::views::split('\n') | std::views::transform([](auto piece) {
               std::string_view line(piece.begin(), piece.end());
               if (line.ends_with('\r')) line.remove_suffix(1);
               return line;
           });
}

// The text with every CR LF, and every other CR, made one line feed.
std::string withLineFeeds(std::string_view text);

// The lines of a text cut at every character that ends a line in Unicode: line feed, vertical tab,
// form feed, carriage return, next line, line and paragraph separator, each one a line end of its
// own (a CR LF is two; withLineFeeds first makes it one).
std::vector<std::string_view> linesAtEveryBreak(std::string_view text);

// A long quoted value written as "first part"\ at a line's end and "second part" on the next line
// (the lines ending in line feeds), joined: the quote, backslash, line feed, indentation and quote
// between the parts removed.
std::string withContinuationsJoined(std::string_view text);

// The value of a `"Key" = "Value"` line: the last piece of the line cut at every " = ", without the
// quotes at either end; absent when the line holds no " = ".
std::optional<std::string> extractQuotedValue(std::string_view line);

// A complete floating-point literal in the C locale: sign, decimal or hexadecimal digits,
// fraction, exponent, infinity and not-a-number; absent for a blank before it or text after it.
std::optional<double> parseCLocaleNumber(const std::string& text);

} // namespace vantora
