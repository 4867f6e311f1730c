#pragma once

#include "model/cache_manager.h"

#include <nlohmann/json.hpp>
#include <string>

namespace vantora {

// The published state of a scan as one JSON object, byte counts as integers.
nlohmann::json scanJson(const PublishedState& state);

// The readable table: total, applications with their folders, shared caches, warnings.
std::string scanTable(const PublishedState& state, bool colour);

} // namespace vantora
