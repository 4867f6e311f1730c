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

// How many bytes a well-formed sequence takes for its code point.
std::size_t encodedLength(char32_t codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Bytes that are not UTF-8 become U+FFFD rather than an exception.
std::string dumpedWithNewline(const nlohmann::json& json, int indent) {
    return json.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

} // namespace

std::string terminalText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto codePoint = firstCodePoint(text.substr(at));
        if (!codePoint) {
            shown += hexEscape("\\x%02x", static_cast<unsigned char>(text[at++]));
            continue;
        }
        const std::size_t length = encodedLength(*codePoint);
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
            shown.append(text.substr(at, length));
        at += length;
    }
    return shown;
}

std::string jsonText(const nlohmann::json& json) {
    return dumpedWithNewline(json, 2);
}

std::string jsonLine(const nlohmann::json& json) {
    return dumpedWithNewline(json, -1);
}

} // namespace vantora
