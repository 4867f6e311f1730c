#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// The largest configuration file of a Wine front end read: they hold a few hundred bytes.
inline constexpr std::size_t kMaxWineFrontEndFileBytes = 256 * 1024;

// The folder that Bottles keeps its bottles in instead of its own, from its data.yml
// ("custom_bottles_path: /somewhere"); absent when it names none.
std::optional<std::string> bottlesCustomPath(std::string_view dataYml);

// The prefix of a Lutris game, from its configuration: "prefix:" inside the top-level "game:"
// section.
std::optional<std::string> lutrisGamePrefix(std::string_view gameYml);

// The WINEPREFIX that a desktop entry's Exec line sets through env
// (Exec=env WINEPREFIX="/home/u/.wine" wine …), as Wine's menu entries and install scripts write.
std::optional<std::string> desktopEntryWinePrefix(std::string_view desktopEntry);

} // namespace vantora
