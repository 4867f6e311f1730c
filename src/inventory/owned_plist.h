#pragma once

#include <memory>
#include <plist/plist.h>
#include <type_traits>

namespace vantora {

// A property-list node with one owner, freed with everything it holds.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

} // namespace vantora
