#include "cli/scan_report.h"

#include "cli/printable_text.h"
#include "model/clear_target.h"
#include "platform/lower_cased.h"
#include "views/cache_size_text.h"
#include "views/view_logic.h"

#include <sstream>

namespace vantora {
namespace {

nlohmann::json itemsJson(const std::vector<CacheItem>& items) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& item : items)
        list.push_back({{"name", item.name},
                        {"path", item.path},
                        {"size", item.size},
                        {"prefix", item.prefix.empty() ? nlohmann::json(nullptr) : nlohmann::json(item.prefix)}});
    return list;
}

std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

class Styler {
public:
    explicit Styler(bool colour) : colour_(colour) {}
    std::string bold(const std::string& text) const { return wrap("1", text); }
    std::string dim(const std::string& text) const { return wrap("2", text); }
    std::string green(const std::string& text) const { return wrap("32", text); }
    std::string orange(const std::string& text) const { return wrap("33", text); }

private:
    std::string wrap(const char* code, const std::string& text) const {
        return colour_ ? "\033[" + std::string(code) + "m" + text + "\033[0m" : text;
    }
    bool colour_;
};

void writeItems(std::ostringstream& out, const std::vector<CacheItem>& items, const Styler& style) {
    for (const auto& item : items)
        out << "    " << padded(terminalText(item.name), 30)
            << padded(lowerCased(CacheSizeText::description(item.size)), 12) << style.dim(terminalText(item.path))
            << (item.prefix.empty() ? "" : style.dim("  (Wine prefix " + terminalText(item.prefix) + ")")) << "\n";
}

} // namespace

nlohmann::json scanJson(const PublishedState& state) {
    nlohmann::json apps = nlohmann::json::array();
    for (const auto& app : state.apps) {
        apps.push_back({{"appName", app.appName},
                        {"shortName", app.shortName},
                        {"icon", app.icon},
                        {"isRunning", app.isRunning},
                        {"liveRAMBytes", app.liveRAMBytes},
                        {"diskCacheLimitGB", app.diskCacheLimitGB ? nlohmann::json(*app.diskCacheLimitGB) : nullptr},
                        {"cacheItems", itemsJson(app.cacheItems)}});
    }
    return {{"apps", apps},
            {"sharedCaches", itemsJson(state.sharedCaches)},
            {"systemMemory",
             {{"totalRAM", state.systemMemory.totalRAM},
              {"usedRAM", state.systemMemory.usedRAM},
              {"freeRAM", state.systemMemory.freeRAM}}},
            {"totalRAMGB", state.totalRAMGB},
            {"scanWarnings", state.scanWarnings}};
}

std::string scanTable(const PublishedState& state, bool colour) {
    const Styler style(colour);
    const std::uint64_t total = totalCacheSize(state);
    std::ostringstream out;
    out << style.bold(CacheSizeText::number(total) + " " + CacheSizeText::unit(total)) << " cached\n\n";
    if (state.apps.empty() && state.sharedCaches.empty()) out << "No Adobe application or cache found.\n";
    for (const auto& app : state.apps) {
        out << style.bold(padded(app.appName, 30))
            << padded(lowerCased(CacheSizeText::description(cacheItemsTotal(app.cacheItems))), 12)
            << (app.isRunning ? style.green("running") : style.dim("not running")) << "\n";
        if (app.cacheItems.empty()) out << "    " << style.dim("no cache folders") << "\n";
        writeItems(out, app.cacheItems, style);
    }
    if (!state.sharedCaches.empty()) {
        out << style.bold(padded(std::string(kSharedCacheTitle), 30))
            << lowerCased(CacheSizeText::description(cacheItemsTotal(state.sharedCaches))) << "\n";
        writeItems(out, state.sharedCaches, style);
    }
    if (!state.scanWarnings.empty()) {
        out << "\n" << style.orange("Some cache folders could not be read:") << "\n";
        for (const auto& warning : state.scanWarnings) out << "    " << terminalText(warning) << "\n";
    }
    return out.str();
}

} // namespace vantora
