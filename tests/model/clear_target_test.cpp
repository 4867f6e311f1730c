#include "model/clear_target.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantora {
namespace {

std::vector<std::string> namesOf(const std::vector<CacheItem>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.name);
    return names;
}

TEST(ClearTarget, EachTargetResolvesToItsItemsTitleAndReport) {
    PublishedState state;
    state.apps = {
        {"After Effects", "Ae", "", false, 0, {{"Ae 1", "/c/ae1", 1}, {"Ae 2", "/c/ae2", 2}}, std::nullopt},
        {"Photoshop", "Ps", "", true, 0, {}, std::nullopt},
        {"Audition", "Au", "", false, 0, {{"Au 1", "/c/au1", 3}}, std::nullopt},
    };
    state.sharedCaches = {{"Shared 1", "/c/s1", 4}};

    const struct {
        ClearTarget target;
        std::vector<std::string> items;
        std::string title;
        std::string action;
        std::string reportedName;
    } cases[] = {
        {ClearTarget::application("Au"), {"Au 1"}, "Audition", "purge_app", "Audition"},
        {ClearTarget::application("Ps"), {}, "Photoshop", "purge_app", "Photoshop"},
        {ClearTarget::sharedCaches(), {"Shared 1"}, "Shared cache", "purge_shared", "Shared Cache"},
        {ClearTarget::everything(), {"Ae 1", "Ae 2", "Au 1", "Shared 1"}, "All caches", "purge_all", "All"},
    };
    for (const auto& c : cases) {
        const auto job = resolveClearTarget(state, c.target);
        ASSERT_TRUE(job.has_value()) << c.title;
        EXPECT_EQ(namesOf(job->items), c.items) << c.title;
        EXPECT_EQ(job->title, c.title);
        EXPECT_EQ(job->action, c.action) << c.title;
        EXPECT_EQ(job->reportedName, c.reportedName) << c.title;
    }

    EXPECT_FALSE(resolveClearTarget(state, ClearTarget::application("Id"))) << "not listed";
    EXPECT_FALSE(resolveClearTarget(state, ClearTarget::application("After Effects"))) << "short names only";
}

} // namespace
} // namespace vantora
