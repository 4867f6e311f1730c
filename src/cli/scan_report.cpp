/*
 * Renders a published state either as one JSON object or as a table for people. The JSON form can
 * take its item lists from CacheItemsJson, which keeps them as finished text and rebuilds them
 * when the findings revision differs. Both sides agree on positions: a list per application in the
 * order of the state, then the shared caches. In the table, item names, locations, prefixes and
 * warnings are escaped first, then padded or styled.
 */
#include "cli/scan_report.h"

#include "cli/printable_text.h"
#include "inventory/cache_records.h"
#include "model/clear_target.h"
#include "platform/lower_cased.h"
#include "size_text/cache_size_text.h"
#include "views/view_logic.h"

#include <optional>
#include <sstream>
#include <string_view>

namespace vantora {
namespace {

// An absent value is written as null, so the member is present in every item. The view points into
// the caller's text and must not outlive it.
std::optional<std::string_view> nullIfEmpty(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// Writes exactly one value, an array, so it fits both after a key and as the whole text of a
// one-line writer.
void writeItems(JsonWriter& json, const std::vector<CacheItem>& items) {
    json.beginArray();
    for (const auto& item : items) {
        // The chain ends on a key, so each branch below must write exactly one value for it.
        json.beginObject()
            .member("name", item.name)
            .member("path", item.path)
            .member("size", item.size)
            .member("prefix", nullIfEmpty(item.prefix)) // the home's own folders have none
            .key("files");
        // The name patterns of an item that is some files of its folder; a whole folder has none.
        if (item.files.isWholeFolder()) {
            json.null();
        } else {
            json.beginArray();
            for (const std::string& pattern : item.files.patterns) json.value(pattern);
            json.endArray();
        }
        json.endObject();
    }
    json.endArray();
}

// Text that fills its column still gets one space, which keeps the next column apart: with a width
// of 12, "1.5 gb" gets six spaces and a text of 12 or more gets one.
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
        // The closing code resets every style, not just this one, so styles are put side by side
        // rather than nested: text after an inner style would lose the outer one.
        return colour_ ? "\033[" + std::string(code) + "m" + text + "\033[0m" : text;
    }
    bool colour_;
};

// Names are escaped before they are padded, because an escape changes the length: a newline in a
// name becomes two characters, and the column has to count both.
void writeTableItems(std::ostringstream& out, const std::vector<CacheItem>& items, const Styler& style) {
    for (const auto& item : items)
        out << "    " << padded(terminalText(item.name), 30)
            << padded(lowerCased(CacheSizeText::description(item.size)), 12)
            << style.dim(terminalText(locationText(item)))
            << (item.prefix.empty() ? "" : style.dim("  (Wine prefix " + terminalText(item.prefix) + ")")) << "\n";
}

} // namespace

// The reference stays good until a later call finds another revision and refills the same vector.
// The revision starts out absent, which equals no number, so the first call builds the lists.
const std::vector<std::string>& CacheItemsJson::lists(const PublishedState& state) {
    if (revision_ == state.findingsRevision) return lists_;
    const auto written = [](const std::vector<CacheItem>& items) {
        JsonWriter json(JsonWriter::Layout::oneLine);
        writeItems(json, items);
        return std::move(json).finishValue();
    };
    lists_.clear();
    // An application without items still adds its "[]", or the lists after it would move out of
    // step with their indexes.
    for (const auto& app : state.apps) lists_.push_back(written(app.cacheItems));
    lists_.push_back(written(state.sharedCaches));
    // Recorded last, so that if building throws, the next call for this revision builds again.
    revision_ = state.findingsRevision;
    return lists_;
}

std::string scanJson(const PublishedState& state, JsonWriter::Layout layout, CacheItemsJson* itemLists) {
    // Fetched once for the whole object, so the pointer holds for every list written below.
    const std::vector<std::string>* lists = itemLists ? &itemLists->lists(state) : nullptr;
    const auto writeList = [&](JsonWriter& json, std::size_t index, const std::vector<CacheItem>& items) {
        if (lists)
            json.written((*lists)[index]);
        else
            writeItems(json, items);
    };
    JsonWriter json(layout);
    json.beginObject().key("apps").beginArray();
    for (std::size_t index = 0; index < state.apps.size(); ++index) {
        const AdobeApp& app = state.apps[index];
        json.beginObject()
            .member("appName", app.appName)
            .member("shortName", app.shortName)
            .member("icon", app.icon)
            .member("isRunning", app.isRunning)
            .member("liveRAMBytes", app.liveRAMBytes)
            .member("diskCacheLimitGB", app.diskCacheLimitGB)
            .key("cacheItems");
        writeList(json, index, app.cacheItems);
        json.endObject();
    }
    json.endArray().key("sharedCaches");
    // The shared caches sit just past the applications: with three of them, those use indexes 0 to
    // 2 and this is 3.
    writeList(json, state.apps.size(), state.sharedCaches);
    json.key("systemMemory")
        .beginObject()
        .member("totalRAM", state.systemMemory.totalRAM)
        .member("usedRAM", state.systemMemory.usedRAM)
        .member("freeRAM", state.systemMemory.freeRAM)
        .endObject()
        .member("totalRAMGB", state.totalRAMGB)
        .key("scanWarnings")
        .beginArray();
    for (const auto& warning : state.scanWarnings) json.value(warning);
    json.endArray().endObject();
    return std::move(json).finish();
}

std::string scanTable(const PublishedState& state, bool colour) {
    const Styler style(colour);
    const std::uint64_t total = totalCacheSize(state);
    std::ostringstream out;
    out << style.bold(CacheSizeText::number(total) + " " + CacheSizeText::unit(total)) << " cached\n\n";
    if (state.apps.empty() && state.sharedCaches.empty()) out << "No Adobe application or cache found.\n";
    for (const auto& app : state.apps) {
        // Padding goes inside the style: the other way round, the colour codes would count towards
        // the width and shift the columns whenever colour is on.
        out << style.bold(padded(app.appName, 30))
            << padded(lowerCased(CacheSizeText::description(cacheItemsTotal(app.cacheItems))), 12)
            << (app.isRunning ? style.green("running") : style.dim("not running")) << "\n";
        // An application without cache folders keeps its heading, since the line also tells
        // whether it is running.
        if (app.cacheItems.empty()) out << "    " << style.dim("no cache folders") << "\n";
        writeTableItems(out, app.cacheItems, style);
    }
    if (!state.sharedCaches.empty()) {
        // The size ends this line, with no running state after it, so it needs no padding.
        out << style.bold(padded(std::string(kSharedCacheTitle), 30))
            << lowerCased(CacheSizeText::description(cacheItemsTotal(state.sharedCaches))) << "\n";
        writeTableItems(out, state.sharedCaches, style);
    }
    if (!state.scanWarnings.empty()) {
        out << "\n" << style.orange("Some cache folders could not be read:") << "\n";
        for (const auto& warning : state.scanWarnings) out << "    " << terminalText(warning) << "\n";
    }
    return out.str();
}

} // namespace vantora
