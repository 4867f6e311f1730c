/*
 * Checks the step from what a user asks to clear to the concrete work. resolveClearTarget turns a
 * target and the published state into a list of items and a title, and
 * ClearTarget::applicationNamed turns a typed name into such a target. Both work on a
 * PublishedState filled in by hand, so no folder needs to exist.
 */
#include "inventory/cache_records.h"
#include "model/clear_target.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vantora {
namespace {

std::vector<std::string> namesOf(const std::vector<CacheItem>& items) {
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.name);
    return names;
}

TEST(ClearTarget, EachTargetResolvesToItsItemsAndTitle) {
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
    } cases[] = {
        {ClearTarget::application("Au"), {"Au 1"}, "Audition"},
        {ClearTarget::application("Ps"), {}, "Photoshop"},
        {ClearTarget::sharedCaches(), {"Shared 1"}, "Shared cache"},
        {ClearTarget::everything(), {"Ae 1", "Ae 2", "Au 1", "Shared 1"}, "All caches"},
    };
    for (const auto& c : cases) {
        const auto job = resolveClearTarget(state, c.target);
        ASSERT_TRUE(job.has_value()) << c.title;
        EXPECT_EQ(namesOf(job->items), c.items) << c.title;
        EXPECT_EQ(job->title, c.title);
    }

    EXPECT_FALSE(resolveClearTarget(state, ClearTarget::application("Id"))) << "not listed";
    EXPECT_FALSE(resolveClearTarget(state, ClearTarget::application("After Effects"))) << "short names only";
}

TEST(ClearTarget, ATypedNameFindsTheListedApplicationByEitherNameInAnyCase) {
    PublishedState state;
    state.apps = {
        {"After Effects", "Ae", "", false, 0, {}, std::nullopt},
        {"Premiere Pro", "Pr", "", false, 0, {}, std::nullopt},
    };
    // The two expectations are separate because a name can be known without being listed:
    // "Photoshop" gives no target here, yet isSupportedAppName accepts it. That lets a caller tell
    // an unlisted application from an unknown name.
    const struct {
        const char* typed;
        std::optional<std::string> shortName; // of the target found
        bool supported;
    } cases[] = {
        {"After Effects", "Ae", true},
        {"after effects", "Ae", true},
        {"AE", "Ae", true},
        {"pR", "Pr", true},
        {"Photoshop", std::nullopt, true}, // in the table, not listed now
        {"ps", std::nullopt, true},
        {"After", std::nullopt, false}, // no partial names
        {"AfterEffects", std::nullopt, false},
        {"After Effects ", std::nullopt, false},
        {"", std::nullopt, false},
        {"Lightroom", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto target = ClearTarget::applicationNamed(state, c.typed);
        // Ends the test if one side has a value and the other does not, so the dereference of
        // c.shortName below has a value behind it.
        ASSERT_EQ(target.has_value(), c.shortName.has_value()) << '"' << c.typed << '"';
        if (target) {
            EXPECT_EQ(target->kind, ClearTarget::Kind::application) << c.typed;
            EXPECT_EQ(target->appShortName, *c.shortName) << c.typed;
        }
        EXPECT_EQ(isSupportedAppName(c.typed), c.supported) << '"' << c.typed << '"';
    }
}

} // namespace
} // namespace vantora
