#include "wine_registry.h"

#include "platform/config_text.h"
#include "platform/lower_cased.h"
#include "platform/utf8_text.h"

#include <array>
#include <map>

namespace vantora {
namespace {

constexpr std::string_view kShellFoldersKey = R"(software\microsoft\windows\currentversion\explorer\shell folders)";
constexpr std::string_view kEnvironmentKey = "environment";
constexpr std::string_view kAppDataName = "appdata";
constexpr std::string_view kLocalAppDataName = "local appdata";
constexpr std::string_view kTempName = "temp";
// Where the local profile folder lies in the user's profile folder, lower-cased, newest form first.
constexpr std::array<std::string_view, 2> kLocalFolderForms{R"(\appdata\local)", R"(\local settings\application data)"};
// The longest environment value Windows keeps, in characters; bytes here, which only allows more.
constexpr std::size_t kMaxEnvironmentValue = 32767;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// The control character that a C letter escape stands for, or 0.
char controlEscape(char letter) {
    constexpr std::array<std::pair<char, char>, 8> kEscapes{
        {{'a', '\a'}, {'b', '\b'}, {'e', '\x1b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'}}};
    for (const auto& [escape, control] : kEscapes)
        if (escape == letter) return control;
    return 0;
}

// Reads an escaped text from `at` up to the unescaped `end` character, with `at` moved past it;
// absent when the line ends first. \x escapes are UTF-16 code units, a surrogate pair making one
// character; a lone surrogate becomes U+FFFD.
std::optional<std::string> escapedText(std::string_view line, std::size_t& at, char end) {
    std::string text;
    char32_t pendingHigh = 0;
    const auto flushHigh = [&] {
        if (pendingHigh != 0) appendUtf8(text, pendingHigh);
        pendingHigh = 0;
    };
    while (at < line.size()) {
        const char c = line[at++];
        if (c == end) {
            flushHigh();
            return text;
        }
        if (c != '\\' || at == line.size()) {
            flushHigh();
            text.push_back(c);
            continue;
        }
        const char escape = line[at++];
        if (escape == 'x' && at < line.size() && isHexDigit(line[at])) {
            char32_t unit = 0;
            for (int digits = 0; digits < 4 && at < line.size() && isHexDigit(line[at]); ++digits)
                unit = (unit << 4) | hexValue(line[at++]);
            if (pendingHigh != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
                appendUtf8(text, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh = 0;
                continue;
            }
            flushHigh();
            if (unit >= 0xD800 && unit <= 0xDBFF)
                pendingHigh = unit;
            else
                appendUtf8(text, unit);
            continue;
        }
        flushHigh();
        if (escape >= '0' && escape <= '7') {
            unsigned value = static_cast<unsigned>(escape - '0');
            for (int digits = 1; digits < 3 && at < line.size() && line[at] >= '0' && line[at] <= '7'; ++digits)
                value = value * 8 + static_cast<unsigned>(line[at++] - '0');
            appendUtf8(text, value);
        } else if (const char control = controlEscape(escape); control != 0) {
            text.push_back(control);
        } else {
            text.push_back(escape);
        }
    }
    return std::nullopt;
}

// The name and string data of a value line ("Name"="data", or "Name"=str(2):"data" for a text
// with variables); absent for other kinds of values.
struct StringValue {
    std::string name;
    std::string data;
};
std::optional<StringValue> stringValue(std::string_view line) {
    if (!line.starts_with('"')) return std::nullopt;
    std::size_t at = 1;
    auto name = escapedText(line, at, '"');
    if (!name || !line.substr(at).starts_with('=')) return std::nullopt;
    ++at;
    if (line.substr(at).starts_with("str(2):")) at += 7;
    if (!line.substr(at).starts_with('"')) return std::nullopt;
    ++at;
    auto data = escapedText(line, at, '"');
    if (!data) return std::nullopt;
    return StringValue{std::move(*name), std::move(*data)};
}

// The key a section line ("[Key\\Path] 1700000000") opens, lower-cased.
std::optional<std::string> sectionKey(std::string_view line) {
    if (!line.starts_with('[')) return std::nullopt;
    std::size_t at = 1;
    auto key = escapedText(line, at, ']');
    if (!key) return std::nullopt;
    return lowerCased(*key);
}

// The folder that holds the local profile folder in one of its usual forms.
std::optional<std::string> userProfileOf(const std::string& localAppData) {
    const std::string lowered = lowerCased(localAppData);
    for (const std::string_view form : kLocalFolderForms)
        if (lowered.ends_with(form) && lowered.size() > form.size())
            return localAppData.substr(0, localAppData.size() - form.size());
    return std::nullopt;
}

// `text` with each %name% replaced by its value (names lower-cased in `variables`); absent when
// it names one that has none, or grows past what Windows keeps. A lone % stays as it is.
std::optional<std::string> expanded(std::string_view text, const std::map<std::string, std::string>& variables) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, open - at));
        const auto value = variables.find(lowerCased(text.substr(open + 1, close - open - 1)));
        if (value == variables.end()) return std::nullopt;
        result.append(value->second);
        if (result.size() > kMaxEnvironmentValue) return std::nullopt;
        at = close + 1;
    }
    if (result.empty() || result.size() > kMaxEnvironmentValue) return std::nullopt;
    return result;
}

// TEMP as Windows programs see it, from the Environment key's values and the profile folders.
std::optional<std::string> expandedTemp(std::map<std::string, std::string> environment,
                                        const WineRegistryFolders& folders) {
    const auto temp = environment.find(std::string(kTempName));
    if (temp == environment.end()) return std::nullopt;
    const std::string text = std::move(temp->second);
    environment.erase(temp);
    if (folders.appData) environment.try_emplace("appdata", *folders.appData);
    if (folders.localAppData) {
        environment.try_emplace("localappdata", *folders.localAppData);
        if (auto profile = userProfileOf(*folders.localAppData)) environment.try_emplace("userprofile", *profile);
    }
    return expanded(text, environment);
}

} // namespace

WineRegistryFolders parseWineUserRegistry(std::string_view text) {
    WineRegistryFolders folders;
    std::map<std::string, std::string> environment; // names lower-cased
    bool inShellFolders = false;
    bool inEnvironment = false;
    for (const std::string_view line : lineFeedLines(text)) {
        if (const auto key = sectionKey(line)) {
            inShellFolders = *key == kShellFoldersKey;
            inEnvironment = *key == kEnvironmentKey;
            continue;
        }
        if (!inShellFolders && !inEnvironment) continue;
        auto value = stringValue(line);
        if (!value) continue;
        std::string name = lowerCased(value->name);
        if (inEnvironment)
            environment.insert_or_assign(std::move(name), std::move(value->data));
        else if (name == kAppDataName)
            folders.appData = std::move(value->data);
        else if (name == kLocalAppDataName)
            folders.localAppData = std::move(value->data);
    }
    folders.temp = expandedTemp(std::move(environment), folders);
    return folders;
}

} // namespace vantora
