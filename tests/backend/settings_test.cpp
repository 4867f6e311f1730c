#include "backend/backend_origin.h"
#include "backend/settings.h"
#include "support/temp_home.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

namespace vantora {
namespace {

TEST(SettingsFilePath, UsesAnAbsoluteXdgConfigHomeElseTheHomeFolder) {
    struct Case {
        const char* xdgConfigHome;
        const char* expected;
    } cases[] = {
        {"/xdg", "/xdg/vantora/settings.json"},
        {nullptr, "/home/u/.config/vantora/settings.json"},
        {"", "/home/u/.config/vantora/settings.json"},
        {"relative/config", "/home/u/.config/vantora/settings.json"},
    };
    for (const auto& c : cases) EXPECT_EQ(settingsFilePath(c.xdgConfigHome, "/home/u"), c.expected);
}

TEST(BackendOrigin, AcceptsHttpsOriginsAndPlainHttpOnlyOnLoopback) {
    struct Case {
        const char* address;
        const char* origin; // nullptr: refused
    } cases[] = {
        {"https://happy-otter-123.convex.cloud", "https://happy-otter-123.convex.cloud"},
        {"https://happy-otter-123.convex.cloud/", "https://happy-otter-123.convex.cloud"},
        {"https://backend.example.com:8443", "https://backend.example.com:8443"},
        {"http://127.0.0.1:3210", "http://127.0.0.1:3210"},
        {"http://127.45.6.7", "http://127.45.6.7"},
        {"http://localhost:3210/", "http://localhost:3210"},
        {"http://[::1]:3210", "http://[::1]:3210"},
        {"http://backend.example.com", nullptr},
        {"http://128.0.0.1", nullptr},
        {"http://localhost.example.com", nullptr},
        {"http://[::2]", nullptr},
        {"https://backend.example.com/api", nullptr},
        {"https://backend.example.com//", nullptr},
        {"https://backend.example.com?deployment=1", nullptr},
        {"https://backend.example.com#top", nullptr},
        {"https://user:secret@backend.example.com", nullptr},
        {"ftp://backend.example.com", nullptr},
        {"backend.example.com", nullptr},
        {"https://", nullptr},
        {"not an address", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto origin = backendOrigin(c.address);
        EXPECT_EQ(origin ? std::optional(*origin) : std::nullopt,
                  c.origin ? std::optional<std::string>(c.origin) : std::nullopt);
    }
}

class SettingsFileTest : public ::testing::Test {
protected:
    Settings read() {
        problems.str({});
        return readSettings(path, problems);
    }
    // The lines written to standard error by the last read.
    std::vector<std::string> problemLines() const {
        std::vector<std::string> lines;
        std::istringstream text(problems.str());
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    testing::TempHome home;
    std::string path = home.at("config/vantora/settings.json");
    std::ostringstream problems;
};

TEST_F(SettingsFileTest, AMissingFileMeansNoSettingsSilently) {
    const Settings settings = read();
    EXPECT_FALSE(settings.backendBaseURL || settings.userId || settings.updateFeedURL);
    EXPECT_EQ(problems.str(), "");
}

TEST_F(SettingsFileTest, ReadsTheThreeStringsAndIgnoresOtherMembers) {
    home.writeFile("config/vantora/settings.json", R"({"backendBaseURL": "https://backend.example.com/",
        "userId": "user_2abc", "updateFeedURL": "https://example.com/appcast.xml", "theme": 3})");
    const Settings settings = read();
    EXPECT_EQ(settings.backendBaseURL, "https://backend.example.com");
    EXPECT_EQ(settings.userId, "user_2abc");
    EXPECT_EQ(settings.updateFeedURL, "https://example.com/appcast.xml");
    EXPECT_EQ(problems.str(), "");

    home.writeFile("config/vantora/settings.json", R"({"userId": "", "updateFeedURL": null})");
    const Settings empty = read();
    EXPECT_FALSE(empty.backendBaseURL || empty.userId || empty.updateFeedURL);
    EXPECT_EQ(problems.str(), "");
}

TEST_F(SettingsFileTest, AMalformedFileMeansNoSettingsAndOneLineThatNeverShowsTheIdentifier) {
    const std::string identifier = "user_secret_41";
    const std::string contents[] = {
        "",
        "{",
        R"({"backendBaseURL": "https://backend.example.com", "userId": "user_secret_41" "x"})",
        R"({"userId": "user_secret_41", "backendBaseURL": 5})",
        R"(["https://backend.example.com", "user_secret_41"])",
        R"({"userId": ["user_secret_41"]})",
        R"({"n": 1e999, "userId": "user_secret_41"})",
        R"({"userId": "user_secret_41", "n": -1e999})",
        "{\"userId\": \"user_secret_41\xff\"}",
        R"({"userId": "user_secret_41", "deep": )" + std::string(100'000, '['),
        R"({"userId": "user_secret_41"})" + std::string(2 * 1024 * 1024, ' '),
    };
    for (const auto& text : contents) {
        SCOPED_TRACE(text.substr(0, 80));
        home.writeFile("config/vantora/settings.json", text);
        const Settings settings = read();
        EXPECT_FALSE(settings.backendBaseURL || settings.userId || settings.updateFeedURL);
        const auto lines = problemLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with(path + ": ")) << lines[0];
        EXPECT_EQ(lines[0].find(identifier), std::string::npos) << lines[0];
    }
}

TEST_F(SettingsFileTest, DeeplyNestedMembersThatAreNotUsedAreIgnored) {
    const std::size_t depth = 100'000;
    home.writeFile("config/vantora/settings.json",
                   R"({"deep": )" + std::string(depth, '[') + std::string(depth, ']') + R"(, "userId": "user_2abc"})");
    EXPECT_EQ(read().userId, "user_2abc");
    EXPECT_EQ(problems.str(), "");
}

TEST_F(SettingsFileTest, AnUnreadableFileMeansNoSettingsAndOneLine) {
    home.makeDir("config/vantora/settings.json");
    EXPECT_FALSE(read().userId);
    EXPECT_EQ(problemLines(), (std::vector<std::string>{path + ": Is a directory"}));

    if (!testing::permissionsAreEnforced()) GTEST_SKIP() << "permissions are not enforced for this process";
    const std::string locked = home.writeFile("locked/settings.json", R"({"userId": "user_1"})");
    home.setMode("locked/settings.json", 0);
    problems.str({});
    EXPECT_FALSE(readSettings(locked, problems).userId);
    EXPECT_EQ(problems.str(), locked + ": Permission denied\n");
}

TEST_F(SettingsFileTest, ARefusedBackendAddressIsDroppedWithOneLineThatRepeatsNoValue) {
    struct Case {
        const char* address;
        const char* reason;
    } cases[] = {
        {"http://backend.example.com", "plain http"},
        {"https://deploy:token@backend.example.com", "user information"},
        {"https://backend.example.com/api/mutation", "origin"},
        {"garbage", "not a valid address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        home.writeFile("config/vantora/settings.json",
                       std::string(R"({"userId": "user_secret_41", "backendBaseURL": ")") + c.address + "\"}");
        const Settings settings = read();
        EXPECT_FALSE(settings.backendBaseURL);
        EXPECT_EQ(settings.userId, "user_secret_41");
        const auto lines = problemLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find(c.address), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("user_secret_41"), std::string::npos) << lines[0];
    }
}

} // namespace
} // namespace vantora
