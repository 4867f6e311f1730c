#pragma once

#include "inventory/scan_context.h"
#include "inventory/wine_profiles.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vantora {

// Where a user's Wine prefixes are looked for.
struct WinePrefixPlaces {
    std::string home;
    std::string dataHome;           // $XDG_DATA_HOME, else home/.local/share
    std::string configHome;         // $XDG_CONFIG_HOME, else home/.config
    std::string winePrefixVariable; // $WINEPREFIX; empty when unset

    // The places of `home` as an environment that sets none of the variables gives them.
    static WinePrefixPlaces forHome(const std::string& home);
    // The places of `home` under the variables that `variable` looks up (getenv's answers; a
    // variable that is unset, empty or not an absolute path counts as unset).
    static WinePrefixPlaces forHome(const std::string& home, const std::function<const char*(const char*)>& variable);

    friend bool operator==(const WinePrefixPlaces&, const WinePrefixPlaces&) = default;
};

// The most prefixes taken, and the most folders checked for being one: each place is fixed, but
// a folder of them may hold anything.
inline constexpr std::size_t kMaxWinePrefixes = 64;
inline constexpr std::size_t kMaxWinePrefixCandidates = 1024;

// One Wine prefix and the Windows profiles in it.
struct WinePrefix {
    std::string path;
    std::vector<WineProfile> profiles;

    friend bool operator==(const WinePrefix&, const WinePrefix&) = default;
};

// Every Wine prefix (a folder holding drive_c/ and user.reg) that the front ends' fixed places
// name: $WINEPREFIX, ~/.wine and the folders in ~/.local/share/wineprefixes; Bottles' bottles
// (native and Flatpak, and the custom folder its data.yml names); CrossOver's ~/.cxoffice;
// PlayOnLinux's ~/.PlayOnLinux/wineprefix; the prefix of each Lutris game configuration; the
// WINEPREFIX of each desktop entry below the applications folder. Each prefix once, whatever the
// links to it, in that order, with its profiles.
std::vector<WinePrefix> findWinePrefixes(ScanContext& context, const WinePrefixPlaces& places);

} // namespace vantora
