/*
 * Turns outside text into forms fit for printing: escapes for a terminal line, or indented JSON
 * text. The terminal form walks the text by code point and escapes what is invalid or would
 * control the terminal.
 */
#include "cli/printable_text.h"

#include "platform/utf8_text.h"

#include <cstdio>

namespace vantora {
namespace {

std::string hexEscape(const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    return escape;
}

} // namespace

std::string terminalText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const auto codePoint = nextCodePoint(text, at);
        if (!codePoint) {
            shown += hexEscape("\\x%02x", static_cast<unsigned char>(text[at++]));
            continue;
        }
        // A backslash is doubled so that a name holding a backslash and an n differs from one
        // holding a newline.
        if (*codePoint == '\n')
            shown += "\\n";
        else if (*codePoint == '\t')
            shown += "\\t";
        else if (*codePoint == '\\')
            shown += "\\\\";
        else if (*codePoint < 0x20 || *codePoint == 0x7F)
            shown += hexEscape("\\x%02x", static_cast<unsigned>(*codePoint));
        else if (*codePoint >= 0x80 && *codePoint < 0xA0) // the 8-bit controls, such as CSI
            shown += hexEscape("\\u%04x", static_cast<unsigned>(*codePoint));
        else
            shown.append(text.substr(start, at - start));
    }
    return shown;
}

std::string jsonText(const nlohmann::json& json) {
    // Bytes that are not UTF-8 become U+FFFD rather than an exception.
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace vantora
