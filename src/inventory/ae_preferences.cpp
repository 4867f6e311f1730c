/*
 * Finds the disk-cache size limit and the disk-cache folders on disk that After Effects preference
 * files lead to. Both readers go from a product folder to a version folder, on to its main
 * preference file and through the parser; the limit comes from the newest release version alone,
 * the folders from the versions of both products. The parser works in a fixed order, line endings
 * first, then continued values, then lines, because each step relies on the one before. A folder
 * text becomes a path through a function the caller supplies, and the matches gather in one set,
 * which keeps them distinct and sorted.
 */
#include "ae_preferences.h"

#include "platform/digit_run.h"
#include "platform/directory_walk.h"
#include "platform/file_contents.h"
#include "platform/lower_cased.h"
#include "platform/path_text.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <compare>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <string_view>
#include <type_traits>

namespace vantora {
namespace {

constexpr std::string_view kPreferencesFolder = "/Library/Preferences/Adobe";
constexpr std::string_view kReleaseProduct = "After Effects";
constexpr std::array<std::string_view, 2> kProducts{kReleaseProduct, "After Effects (Beta)"};

// The folder search stops below this depth (0 being the configured folder itself).
constexpr int kDeepestSearchDepth = 2;
// Lower case, because it is compared with lower-cased entry names.
constexpr std::string_view kDiskCacheFolderPrefix = "disk cache - ";

constexpr std::string_view kSectionHeader = R"([Disk Cache Controls])";
constexpr std::string_view kQuotedSectionHeader = R"(["Disk Cache Controls"])";
// This and the next prefix have no closing quote, so they also match keys that go on after the
// word, such as "Folder 7" or "Max Size 7".
constexpr std::string_view kFolderPrefix = R"("Folder)";
constexpr std::string_view kMaxSizePrefix = R"("Max Size)";
constexpr std::string_view kIgnoredMarker = "Enabled 2";
constexpr std::string_view kValueSeparator = " = ";

// Names of the other preference files that share the "Prefs.txt" ending.
constexpr std::array<std::string_view, 4> kSecondaryPrefsMarkers{"indep", "text", "paint", "effects"};

constexpr std::string_view kFolderWithNul = "The disk cache folder it names contains a NUL character and is ignored.";

// The name must be relative: joining an absolute one would drop the folder and return the name
// alone.
std::string childPath(const std::string& folder, std::string_view name) {
    return (std::filesystem::path(folder) / name).string();
}

std::string homePreferences(const ScanContext& context) {
    return context.home() + std::string(kPreferencesFolder);
}

// A folder as the Mac's preferences name it: an absolute path.
std::optional<std::string> absoluteFolder(const std::string& text) {
    // Empty text fails here too, so an empty value in a file names no folder.
    if (!text.starts_with('/')) return std::nullopt;
    return text;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Digit runs compare by value (9.0 before 10.0), everything else byte by byte, with no locale.
std::strong_ordering compareNumerically(std::string_view a, std::string_view b) {
    // Each text has its own index because two runs of digits can differ in length; taking a run
    // moves its index past it.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const std::string_view runA = takeDigitRun(a, i);
            const std::string_view runB = takeDigitRun(b, j);
            if (const auto byValue = compareDigitRuns(runA, runB); byValue != 0) return byValue;
            continue;
        }
        // Plain char may be signed, and then UTF-8 bytes from 0x80 up would sort before ASCII
        // without these casts.
        const auto byByte = static_cast<unsigned char>(a[i]) <=> static_cast<unsigned char>(b[j]);
        if (byByte != 0) return byByte;
        ++i;
        ++j;
    }
    // At least one text is used up here, so the longer remainder is the greater: "24" against
    // "24.1" compares 0 with 2 and comes first.
    return (a.size() - i) <=> (b.size() - j);
}

bool startsWithNumeric(std::string_view name) {
    const auto first = firstCodePoint(name);
    return first && isNumericCodePoint(*first);
}

// Case matters in both tests. A name holding "After Effects" passes because the marker is
// "effects" with a small e; ignoring case would reject it.
bool isMainPrefsFile(std::string_view name) {
    return name.ends_with("Prefs.txt") && std::ranges::none_of(kSecondaryPrefsMarkers, [&](std::string_view marker) {
               return contains(name, marker);
           });
}

// Every CR LF and every remaining CR become LF.
std::string withLineFeeds(std::string_view text) {
    std::string normalised;
    normalised.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            normalised.push_back(text[i]);
            continue;
        }
        normalised.push_back('\n');
        // Skipping the line feed of a pair keeps it from counting twice: CR LF gives one line
        // feed, while CR CR gives two.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return normalised;
}

// A long value is written as "first part"\ at a line's end and "second part" on the next line;
// removing the quote, backslash, line feed, indentation and quote between them joins the parts.
std::string withContinuationsJoined(std::string_view text) {
    std::string joined;
    joined.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // The line feed must follow the backslash directly, so text that still had CR LF endings
        // would never match.
        if (text.substr(i).starts_with("\"\\\n")) {
            std::size_t j = i + 3;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
            if (j < text.size() && text[j] == '"') {
                i = j + 1;
                continue;
            }
        }
        joined.push_back(text[i++]);
    }
    return joined;
}

// The length of the newline character at `at` (line feed, vertical tab, form feed, carriage
// return, next line, line and paragraph separator), or 0.
std::size_t newlineLength(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    if (!rest.empty() && rest.front() >= '\n' && rest.front() <= '\r') return 1;
    // Comparing bytes cannot hit the middle of another character, since the parser has already
    // rejected text that is not valid UTF-8.
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

// The lines are views into the text, so its owner must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = newlineLength(text, at); length > 0) {
            lines.push_back(text.substr(start, at - start));
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    // The rest is added even when empty: the result has at least one line, and text ending in a
    // newline yields a last empty one.
    lines.push_back(text.substr(start));
    return lines;
}

// The last piece of the text split at every separator; absent when there is no separator.
std::optional<std::string_view> lastPieceAfterSeparator(std::string_view line) {
    const std::size_t first = line.find(kValueSeparator);
    if (first == std::string_view::npos) return std::nullopt;
    // Pieces are cut left to right without overlap; the last piece follows the last cut.
    std::size_t end = first + kValueSeparator.size();
    // A search from the right would cut differently where separators overlap: "a = = b" is cut
    // once, after its first equals sign, and leaves "= b", not "b".
    for (std::size_t next = line.find(kValueSeparator, end); next != std::string_view::npos;
         next = line.find(kValueSeparator, end))
        end = next + kValueSeparator.size();
    return line.substr(end);
}

std::string_view trimmedQuotes(std::string_view text) {
    const std::size_t first = text.find_first_not_of('"');
    // Text that is empty or all quotes gives an empty value, which callers still see as present.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of('"') - first + 1);
}

struct LocaleDeleter {
    void operator()(locale_t locale) const { ::freelocale(locale); }
};

// A complete floating-point literal in the C locale: sign, decimal or hexadecimal digits,
// fraction, exponent, infinity and not-a-number; no blank before or text after it.
std::optional<double> parseCNumber(const std::string& text) {
    // strtod_l skips leading white space by itself, so it has to be refused beforehand.
    if (text.empty() || std::string_view(" \t\n\v\f\r").contains(text.front())) return std::nullopt;
    // The fixed locale makes the point the decimal separator whatever locale the process uses; the
    // pointer frees it on each return.
    const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter> cLocale(
        ::newlocale(LC_NUMERIC_MASK, "C", locale_t{}));
    if (!cLocale) return std::nullopt;
    char* end = nullptr;
    const double value = ::strtod_l(text.c_str(), &end, cLocale.get());
    // The whole text must be consumed: "20 GB" stops after 20 and gives nothing. A NUL inside the
    // text also stops the conversion early and fails here.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<double> readAEDiskCacheLimit(ScanContext& context) {
    return readAEDiskCacheLimit(context, homePreferences(context));
}

std::optional<double> readAEDiskCacheLimit(ScanContext& context, const std::string& adobePreferences) {
    // The newest folder alone decides. When it has no main preference file or no readable size,
    // older versions are not tried.
    const auto version = latestVersionDir(childPath(adobePreferences, kReleaseProduct));
    if (!version) return std::nullopt;
    const auto file = findAEPrefsFile(context, *version);
    if (!file) return std::nullopt;
    return parseAEDiskCacheSettings(context, *file).maxSize;
}

std::vector<std::string> readAEDiskCacheFolders(ScanContext& context) {
    return readAEDiskCacheFolders(context, homePreferences(context), absoluteFolder);
}

std::vector<std::string> readAEDiskCacheFolders(ScanContext& context, const std::string& adobePreferences,
                                                const FolderOfText& folderOfText) {
    std::set<std::string> found;
    for (const std::string_view product : kProducts) {
        const std::string base = childPath(adobePreferences, product);
        const auto entries = listDirectory(base);
        if (!entries) {
            // One unlisted product folder does not end the search; the other product is still
            // read.
            context.addWarningUnlessMissing(base, entries.error());
            continue;
        }
        for (const DirectoryEntry& entry : *entries) {
            const auto file = findAEPrefsFile(context, childPath(base, entry.name));
            if (!file) continue;
            const auto text = parseAEDiskCacheSettings(context, *file).folder;
            const auto folder = text ? folderOfText(*text) : std::nullopt;
            if (!folder) continue;
            const std::string configured = standardizedPath(*folder);
            // For "/Volumes/X" and the release product these are "/Volumes/X",
            // "/Volumes/X/Adobe/After Effects" and "/Volumes/X/After Effects". The last two need
            // searches of their own, because the search descends just into folders whose names
            // start with a number.
            for (const std::string& location :
                 {configured, childPath(configured, "Adobe/" + std::string(product)), childPath(configured, product)})
                findDiskCacheDirectories(context, location, 0, found);
        }
    }
    return {found.begin(), found.end()};
}

void findDiskCacheDirectories(ScanContext& context, const std::string& folder, int depth,
                              std::set<std::string>& folders) {
    // Depths 0, 1 and 2 are listed, so a match can lie at most two numbered folders below the
    // starting one. This also bounds the recursion.
    if (depth > kDeepestSearchDepth) return;
    const auto entries = listDirectory(folder);
    if (!entries) {
        context.addWarningUnlessMissing(folder, entries.error());
        return;
    }
    for (const DirectoryEntry& entry : *entries) {
        // Links are never followed, and entries whose kind cannot be read count as neither.
        if (entry.kind != EntryKind::directory) continue;
        // A match is recorded under its original spelling and not searched further.
        if (lowerCased(entry.name).starts_with(kDiskCacheFolderPrefix))
            folders.insert(childPath(folder, entry.name));
        else if (startsWithNumeric(entry.name))
            findDiskCacheDirectories(context, childPath(folder, entry.name), depth + 1, folders);
    }
}

std::optional<std::string> latestVersionDir(const std::string& folder) {
    const auto entries = listDirectory(folder);
    if (!entries) return std::nullopt;
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : *entries) {
        if (!contains(entry.name, "Beta")) names.push_back(entry.name);
    }
    if (names.empty()) return std::nullopt;
    // The newest version ends up last: 9.0, 23.1, 24.0 gives 24.0. Names that compare equal keep
    // their listing order, so the later one wins.
    std::ranges::stable_sort(names, [](const std::string& a, const std::string& b) {
        return compareNumerically(a, b) == std::strong_ordering::less;
    });
    return folder + "/" + names.back();
}

std::optional<std::string> findAEPrefsFile(ScanContext& context, const std::string& versionFolder) {
    const auto entries = listDirectory(versionFolder);
    if (!entries) {
        context.addWarningUnlessMissing(versionFolder, entries.error());
        return std::nullopt;
    }
    // Points into the listing, so it is valid only while that lives; the result below copies the
    // name.
    const std::string* chosen = nullptr;
    for (const DirectoryEntry& entry : *entries) {
        // Taking the greatest name in byte order makes the choice independent of the listing
        // order.
        if (isMainPrefsFile(entry.name) && (chosen == nullptr || entry.name > *chosen)) chosen = &entry.name;
    }
    if (chosen == nullptr) return std::nullopt;
    return versionFolder + "/" + *chosen;
}

AEDiskCacheSettings parseAEDiskCacheSettings(ScanContext& context, const std::string& file) {
    const auto contents = readFileContents(file, kMaxAEPrefsFileBytes);
    if (!contents) {
        context.addWarningUnlessMissing(file, contents.error());
        return {};
    }
    // Checked before any text step, and reported as an illegal byte sequence; the file then yields
    // no settings at all.
    if (!isValidUtf8(*contents)) {
        context.addWarningUnlessMissing(file, PosixError::fromCode(EILSEQ));
        return {};
    }

    const std::string text = withContinuationsJoined(withLineFeeds(*contents));
    AEDiskCacheSettings settings;
    bool inSection = false;
    for (const std::string_view rawLine : splitLines(text)) {
        const std::string_view line = trimmedBlanks(rawLine);
        if (line.starts_with('[')) {
            // Any other header ends the section, so equal keys elsewhere in the file are ignored.
            inSection = line == kSectionHeader || line == kQuotedSectionHeader;
            continue;
        }
        // The marker counts anywhere in the line, in the value as well as in the key.
        if (!inSection || contains(line, kIgnoredMarker)) continue;
        if (line.starts_with(kFolderPrefix)) {
            settings.folder = extractQuotedValue(std::string(line));
        } else if (line.starts_with(kMaxSizePrefix)) {
            const auto value = extractQuotedValue(std::string(line));
            // The last matching line wins, here and for the folder: one without a usable value
            // clears what an earlier line had set.
            settings.maxSize = value ? parseCNumber(*value) : std::nullopt;
        }
    }
    // The system would read such a path only up to the NUL, which names some folder above the
    // one written: never a cache folder.
    if (settings.folder && settings.folder->contains('\0')) {
        settings.folder.reset();
        context.addWarning(file, kFolderWithNul);
    }
    return settings;
}

std::optional<std::string> extractQuotedValue(const std::string& line) {
    // From "Max Size 7" = "20.0" the piece is "20.0" with its quotes, and the result is 20.0
    // without them. A line with no separator has no value, which differs from an empty one.
    const auto piece = lastPieceAfterSeparator(line);
    if (!piece) return std::nullopt;
    return std::string(trimmedQuotes(*piece));
}

} // namespace vantora
