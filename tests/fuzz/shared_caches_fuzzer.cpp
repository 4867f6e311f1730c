// The reading of Adobe's common preference files (XML and binary property lists): every folder
// it names can be opened as written, whichever way the list is encoded.
#include "fuzz_check.h"
#include "input_file.h"
#include "inventory/owned_plist.h"
#include "inventory/shared_caches.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <plist/plist.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vantora::OwnedPlist;

struct Reading {
    std::vector<vantora::NamedPath> locations;
    std::size_t warnings = 0;

    friend bool operator==(const Reading&, const Reading&) = default;
};

Reading read(std::string_view contents) {
    static vantora::fuzz::InputFile file;
    vantora::ScanContext context("/nonexistent-home");
    Reading reading{vantora::mediaCacheLocationsNamedIn(context, file.write(contents)), 0};
    reading.warnings = context.warnings().size();
    return reading;
}

OwnedPlist parsed(std::string_view contents) {
    plist_t root = nullptr;
    plist_from_memory(contents.data(), static_cast<std::uint32_t>(contents.size()), &root);
    return OwnedPlist(root);
}

std::string binaryOf(plist_t root) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string binary(bytes, length);
    plist_to_bin_free(bytes);
    return binary;
}

std::string xmlOf(plist_t root) {
    char* text = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    std::string xml(text, length);
    plist_to_xml_free(text);
    return xml;
}

// The reading of the same list written again in binary form, where libplist's own round trip
// keeps the list as it was (it does not for texts that are invalid in their encoding).
std::optional<Reading> readRewrittenAsBinary(std::string_view contents) {
    const OwnedPlist original = parsed(contents);
    if (!original) return std::nullopt;
    const std::string binary = binaryOf(original.get());
    const OwnedPlist again = parsed(binary);
    if (!again || xmlOf(again.get()) != xmlOf(original.get())) return std::nullopt;
    return read(binary);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    const Reading reading = read(contents);

    FUZZ_CHECK(reading.warnings <= 1);
    FUZZ_CHECK(reading.locations.size() <= 2);
    for (const auto& [name, path] : reading.locations) {
        // Each is its fixed subfolder below an absolute path that the system reads whole.
        FUZZ_CHECK(name == "Media Cache Files" || name == "Media Cache");
        FUZZ_CHECK(path.starts_with('/') && path.ends_with("/" + name));
        FUZZ_CHECK(!path.contains('\0'));
    }
    // The locations depend on what the list says, not on how it is written. (A refused value is
    // left out: libplist's writers cut a text at its first NUL.)
    if (reading.warnings == 0 && !reading.locations.empty()) {
        if (const auto rewritten = readRewrittenAsBinary(contents)) FUZZ_CHECK(*rewritten == reading);
    }
    return 0;
}
