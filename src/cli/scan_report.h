#pragma once

#include "cli/json_writer.h"
#include "model/cache_manager.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantora {

// The one-line JSON text of each list of cache items of a state (each application's, then the
// shared caches), kept while the findings keep their revision: `scan --watch --json` writes a line
// every second for the memory figures alone, and thousands of folders need not be written again.
class CacheItemsJson {
public:
    const std::vector<std::string>& lists(const PublishedState& state);

private:
    std::optional<std::uint64_t> revision_;
    std::vector<std::string> lists_;
};

// The published state of a scan as one JSON object with a final newline, byte counts as integers;
// with `itemLists`, the cache items come from there, in the one-line layout.
std::string scanJson(const PublishedState& state, JsonWriter::Layout layout, CacheItemsJson* itemLists = nullptr);

// The readable table: total, applications with their folders, shared caches, warnings.
std::string scanTable(const PublishedState& state, bool colour);

} // namespace vantora
