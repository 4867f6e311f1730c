#pragma once

#include "inventory/cache_manager.h"

#include <nlohmann/json.hpp>
#include <string>

namespace vantora {

// The published state of a scan as one JSON object, byte counts as integers.
nlohmann::json scanJson(const PublishedState& state);

// The readable table: total, applications with their folders, shared caches, warnings.
std::string scanTable(const PublishedState& state, bool colour);

// The sum of every listed item's size.
std::uint64_t totalListedBytes(const PublishedState& state);

} // namespace vantora
