#include "inventory/cache_records.h"
#include "model/published_state.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

AdobeApp appWith(const std::string& name, std::vector<CacheItem> items) {
    return AdobeApp{name, name, "", false, 0, std::move(items), std::nullopt};
}

std::vector<std::uint64_t> sizesOf(const std::vector<CacheItem>& items) {
    std::vector<std::uint64_t> sizes;
    for (const auto& item : items) sizes.push_back(item.size);
    return sizes;
}

// A clear's item reaches every copy listed with its path, under any application and among the
// shared caches, and nothing else.
TEST(ListedItemPlaces, ASizeReachesEveryListedCopyOfTheItemAndNothingElse) {
    PublishedState state;
    state.apps = {appWith("Ae", {{"a", "/c/a", 1}, {"b", "/c/b", 2}}), appWith("Pr", {{"b", "/c/b", 2}})};
    state.sharedCaches = {{"s", "/c/s", 3}, {"a again", "/c/a", 1}};
    const ListedItemPlaces places(state, {{"a", "/c/a", 1}, {"s", "/c/s", 3}, {"unlisted", "/c/u", 4}});

    places.setSize(state, 0, 10);
    places.setSize(state, 1, 30);
    places.setSize(state, 2, 40);

    EXPECT_EQ(sizesOf(state.apps[0].cacheItems), (std::vector<std::uint64_t>{10, 2}));
    EXPECT_EQ(sizesOf(state.apps[1].cacheItems), (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(sizesOf(state.sharedCaches), (std::vector<std::uint64_t>{30, 10}));
}

// Lists replaced after the places were found: a place that no longer holds its item is passed
// over, never written or read out of bounds.
TEST(ListedItemPlaces, ListsChangedSinceArePassedOver) {
    PublishedState state;
    state.apps = {appWith("Ae", {{"a", "/c/a", 1}}), appWith("Pr", {{"b", "/c/b", 2}})};
    state.sharedCaches = {{"s", "/c/s", 3}};
    const ListedItemPlaces places(state, {{"b", "/c/b", 2}, {"s", "/c/s", 3}});

    state.apps = {appWith("Pr", {{"other", "/c/other", 5}})};
    state.sharedCaches.clear();
    places.setSize(state, 0, 0);
    places.setSize(state, 1, 0);
    places.setSize(state, 7, 0);

    EXPECT_EQ(sizesOf(state.apps[0].cacheItems), (std::vector<std::uint64_t>{5}));
}

} // namespace
} // namespace vantora
