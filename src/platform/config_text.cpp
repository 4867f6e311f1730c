/*
 * Cuts configuration text into lines, joins quoted values split over lines, and extracts quoted
 * values and numbers. The functions share no state, but withContinuationsJoined recognises a
 * continuation only by a bare line feed, so text with CR LF ends has to pass through withLineFeeds
 * first. The views linesAtEveryBreak returns point into the caller's text and last only as long as
 * it does.
 */
#include "config_text.h"

#include <cstddef>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <type_traits>

namespace vantora {
namespace {

constexpr std::string_view kValueSeparator = " = ";

// The length of the line end at `at`, or 0.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    if (!rest.empty() && rest.front() >= '\n' && rest.front() <= '\r') return 1;
    // The UTF-8 forms of U+0085, U+2028 and U+2029. In valid UTF-8 a lead byte never occurs inside
    // another character, so a cut cannot split one.
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

// The last piece of the text split at every separator; absent when there is no separator.
std::optional<std::string_view> lastPieceAfterSeparator(std::string_view line) {
    const std::size_t first = line.find(kValueSeparator);
    if (first == std::string_view::npos) return std::nullopt;
    // Pieces are cut left to right without overlap; the last piece follows the last cut.
    std::size_t end = first + kValueSeparator.size();
    for (std::size_t next = line.find(kValueSeparator, end); next != std::string_view::npos;
         next = line.find(kValueSeparator, end))
        end = next + kValueSeparator.size();
    return line.substr(end);
}

std::string_view trimmedQuotes(std::string_view text) {
    const std::size_t first = text.find_first_not_of('"');
    // Nothing but quotes, or nothing at all: substr would throw if given npos as its start.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of('"') - first + 1);
}

struct LocaleDeleter {
    void operator()(locale_t locale) const { ::freelocale(locale); }
};

} // namespace

std::string withLineFeeds(std::string_view text) {
    std::string normalised;
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            normalised.push_back(text[i]);
            continue;
        }
        normalised.push_back('\n');
        // Skips the line feed of a CR LF, so "a\r\nb\rc" becomes "a\nb\nc".
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return normalised;
}

std::vector<std::string_view> linesAtEveryBreak(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = lineBreakLength(text, at); length > 0) {
            lines.push_back(text.substr(start, at - start));
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    // The rest is added even when empty: "a\n" gives "a" and "", and an empty text gives one empty
    // line.
    lines.push_back(text.substr(start));
    return lines;
}

std::string withContinuationsJoined(std::string_view text) {
    std::string joined;
    joined.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i).starts_with("\"\\\n")) {
            std::size_t j = i + 3;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
            // Without an opening quote on the next line nothing is dropped, and the bytes are
            // copied as they stand.
            if (j < text.size() && text[j] == '"') {
                i = j + 1;
                continue;
            }
        }
        joined.push_back(text[i++]);
    }
    return joined;
}

std::optional<std::string> extractQuotedValue(std::string_view line) {
    // Separators inside the quotes cut too: "Key" = "a = b" leaves b" as the last piece, and the
    // value is b.
    const auto piece = lastPieceAfterSeparator(line);
    if (!piece) return std::nullopt;
    return std::string(trimmedQuotes(*piece));
}

std::optional<double> parseCLocaleNumber(const std::string& text) {
    // strtod skips leading white space by itself, and an empty text would pass the end check below
    // as 0.
    if (text.empty() || std::string_view(" \t\n\v\f\r").contains(text.front())) return std::nullopt;
    const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter> cLocale(
        ::newlocale(LC_NUMERIC_MASK, "C", locale_t{}));
    if (!cLocale) return std::nullopt;
    char* end = nullptr;
    const double value = ::strtod_l(text.c_str(), &end, cLocale.get());
    // Parsing has to reach the very end: "1.5x" stops at the x and is refused.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

} // namespace vantora
