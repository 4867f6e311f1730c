#include "settings.h"

#include "backend/backend_origin.h"
#include "platform/file_contents.h"
#include "platform/home_folder.h"

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace vantora {
namespace {

// Three short strings; anything far beyond that is not a settings file.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

struct ParseOutcome {
    Settings settings;
    std::optional<std::string> problem;
};

// The three members, or why the text is not a settings object. Error texts name positions
// and keys only: parser messages quote the text around the error, which may be the identifier.
ParseOutcome parseSettings(const std::string& text) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        return {{}, "not valid JSON (at byte " + std::to_string(error.byte) + ")"};
    } catch (const nlohmann::json::out_of_range&) {
        return {{}, "a number in it is out of range"};
    } catch (const std::exception&) {
        // Whatever else the parser may throw, the settings are only ever absent.
        return {{}, "it could not be read as JSON"};
    }
    if (!json.is_object()) return {{}, "not a JSON object"};

    ParseOutcome outcome;
    const auto member = [&](const char* key) -> std::optional<std::string> {
        const auto found = json.find(key);
        if (found == json.end() || found->is_null()) return std::nullopt;
        if (!found->is_string()) {
            if (!outcome.problem) outcome.problem = std::string("\"") + key + "\" is not a string";
            return std::nullopt;
        }
        auto value = found->get<std::string>();
        return value.empty() ? std::nullopt : std::optional(std::move(value));
    };
    outcome.settings = {member("backendBaseURL"), member("userId"), member("updateFeedURL")};
    if (outcome.problem) outcome.settings = {};
    return outcome;
}

} // namespace

std::string settingsFilePath(const char* xdgConfigHome, const std::string& homeFolder) {
    const std::string base = xdgConfigHome && xdgConfigHome[0] == '/' ? xdgConfigHome : homeFolder + "/.config";
    return base + "/vantora/settings.json";
}

std::string settingsFilePath() {
    return settingsFilePath(std::getenv("XDG_CONFIG_HOME"), currentHomeFolder());
}

Settings readSettings(const std::string& path, std::ostream& problems) {
    const auto text = readFileContents(path, kMaxSettingsBytes);
    if (!text) {
        if (text.error().code != ENOENT) problems << problemLine(path, text.error().description()) << '\n';
        return {};
    }
    auto [settings, problem] = parseSettings(*text);
    if (problem) {
        problems << problemLine(path, *problem + "; no settings are used") << '\n';
        return {};
    }
    if (settings.backendBaseURL) {
        auto origin = backendOrigin(*settings.backendBaseURL);
        if (origin) {
            settings.backendBaseURL = std::move(*origin);
        } else {
            problems << problemLine(path,
                                    "backendBaseURL is refused, " + origin.error() + "; purge history is not reported")
                     << '\n';
            settings.backendBaseURL.reset();
        }
    }
    return settings;
}

} // namespace vantora
