#pragma once

#include "inventory/supported_apps.h"

#include <string>
#include <vector>

namespace vantora {

// The rows of `apps`, in table order, that some entry of the applications folders names.
std::vector<SupportedApp> findInstalledApps(const std::vector<SupportedApp>& apps,
                                            const std::vector<std::string>& applicationDirectories);

} // namespace vantora
