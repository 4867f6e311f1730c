#pragma once

#include "inventory/cache_records.h"

#include <string>
#include <vector>

namespace vantora {

// The rows of `apps`, in table order, that some entry of the applications folders names.
std::vector<AppDef> findInstalledApps(const std::vector<AppDef>& apps,
                                      const std::vector<std::string>& applicationDirectories);

} // namespace vantora
