#pragma once

#include "cli/json_writer.h"
#include "model/cache_manager.h"

#include <string>

namespace vantora {

// The published state of a scan as one JSON object with a final newline, byte counts as integers.
std::string scanJson(const PublishedState& state, JsonWriter::Layout layout);

// The readable table: total, applications with their folders, shared caches, warnings.
std::string scanTable(const PublishedState& state, bool colour);

} // namespace vantora
