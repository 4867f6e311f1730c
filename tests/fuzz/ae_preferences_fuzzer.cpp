// The After Effects preference reader on any file contents.
#include "fuzz_check.h"
#include "input_file.h"
#include "inventory/ae_preferences.h"
#include "platform/utf8_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using vantora::AEDiskCacheSettings;

struct Reading {
    AEDiskCacheSettings settings;
    std::size_t warnings = 0;
};

Reading read(std::string_view contents) {
    static vantora::fuzz::InputFile file;
    vantora::ScanContext context("/nonexistent-home");
    Reading reading{vantora::parseAEDiskCacheSettings(context, file.write(contents)), 0};
    reading.warnings = context.warnings().size();
    return reading;
}

// The same reading, with a not-a-number size equal to itself: both come from the same text.
bool sameReading(const Reading& a, const Reading& b) {
    const auto bits = [](const std::optional<double>& size) {
        return size ? std::optional(std::bit_cast<std::uint64_t>(*size)) : std::nullopt;
    };
    return a.settings.folder == b.settings.folder && bits(a.settings.maxSize) == bits(b.settings.maxSize) &&
           a.warnings == b.warnings;
}

bool holdsLineBreak(std::string_view text) {
    for (const std::string_view lineBreak : {"\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
        if (text.contains(lineBreak)) return true;
    return false;
}

std::string withCrLf(std::string_view text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') converted.push_back('\r');
        converted.push_back(c);
    }
    return converted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    const Reading reading = read(contents);

    // A file that is not UTF-8 says nothing and costs one warning.
    if (!vantora::isValidUtf8(contents)) {
        FUZZ_CHECK(reading.settings == AEDiskCacheSettings{});
        FUZZ_CHECK(reading.warnings == 1);
        return 0;
    }
    // A readable file costs a warning only for a folder it cannot name.
    FUZZ_CHECK(reading.warnings == 0 || (reading.warnings == 1 && !reading.settings.folder));
    if (const auto& folder = reading.settings.folder) {
        // A value is the text of one line, without the quotes around it.
        // The system reads a path up to its first NUL: a folder holding one would name another.
        FUZZ_CHECK(!folder->contains('\0'));
        FUZZ_CHECK(vantora::isValidUtf8(*folder));
        FUZZ_CHECK(!holdsLineBreak(*folder));
        FUZZ_CHECK(!folder->starts_with('"') && !folder->ends_with('"'));
    }
    // Windows line ends read exactly as Unix ones.
    if (!contents.contains('\r')) FUZZ_CHECK(sameReading(read(withCrLf(contents)), reading));
    return 0;
}
