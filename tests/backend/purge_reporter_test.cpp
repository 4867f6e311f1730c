#include "backend/purge_reporter.h"
#include "http_test_server.h"
#include "platform/manual_main_queue.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::ScriptedAnswer;
using Json = nlohmann::json;

class PurgeReporterTest : public ::testing::Test {
protected:
    Settings settingsWith(std::optional<std::string> userId) const {
        return {.backendBaseURL = server.origin(), .userId = std::move(userId), .updateFeedURL = std::nullopt};
    }
    // Lets every report sent so far finish and its (ignoring) completion run.
    void finishReports() {
        ASSERT_TRUE(client.waitForIdle(30s));
        mainQueue.runPending();
    }
    std::vector<Json> receivedArgs() const {
        std::vector<Json> args;
        for (const auto& request : server.requests()) args.push_back(Json::parse(request.body).at("args"));
        return args;
    }

    HttpTestServer server{ScriptedAnswer{200, R"({"value":null})"}};
    FakeClock clock;
    ManualMainQueue mainQueue{clock};
    ConvexClient client{mainQueue};
};

TEST_F(PurgeReporterTest, ReportsAClearAsOneLogPurgeMutationWithTheCountAsAJsonInteger) {
    PurgeReporter reporter(client, settingsWith("user_2abc"));
    reporter.reportPurge(1'610'612'736, purgeAppAction, "After Effects");
    finishReports();

    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/mutation");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_NE(request.body.find(R"("bytesCleared":1610612736)"), std::string::npos) << request.body;
    const Json body = Json::parse(request.body);
    EXPECT_EQ(body, (Json{{"path", "history:logPurge"},
                          {"args",
                           {{"userId", "user_2abc"},
                            {"action", "purge_app"},
                            {"appName", "After Effects"},
                            {"bytesCleared", 1610612736}}}}));
    EXPECT_TRUE(body["args"]["bytesCleared"].is_number_integer());
}

TEST_F(PurgeReporterTest, EachKindOfClearSendsItsActionAndApplicationText) {
    PurgeReporter reporter(client, settingsWith("user_2abc"));
    reporter.reportPurge(1, purgeAppAction, "Premiere Pro");
    reporter.reportPurge(2, purgeSharedAction, sharedCacheAppName);
    reporter.reportPurge(3, purgeAllAction, allAppName);
    finishReports();

    // Reports are not ordered among themselves; the counts tell them apart.
    auto args = receivedArgs();
    std::ranges::sort(args, {}, [](const Json& a) { return a.at("bytesCleared").get<int>(); });
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0]["action"], "purge_app");
    EXPECT_EQ(args[0]["appName"], "Premiere Pro");
    EXPECT_EQ(args[1]["action"], "purge_shared");
    EXPECT_EQ(args[1]["appName"], "Shared Cache");
    EXPECT_EQ(args[2]["action"], "purge_all");
    EXPECT_EQ(args[2]["appName"], "All");
}

TEST_F(PurgeReporterTest, NothingIsSentForZeroBytesOrWithoutAnIdentifierOrAnAddress) {
    PurgeReporter withIdentifier(client, settingsWith("user_2abc"));
    PurgeReporter withoutIdentifier(client, settingsWith(std::nullopt));
    PurgeReporter withoutAddress(client, {.backendBaseURL = std::nullopt, .userId = "user_2abc", .updateFeedURL = {}});

    withIdentifier.reportPurge(0, purgeAllAction, allAppName);
    withoutIdentifier.reportPurge(5, purgeAllAction, allAppName);
    withoutAddress.reportPurge(6, purgeAllAction, allAppName);
    withIdentifier.reportPurge(7, purgeAllAction, allAppName);
    finishReports();

    const auto args = receivedArgs();
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0]["bytesCleared"], 7);
}

TEST_F(PurgeReporterTest, AFailedReportEndsQuietlyOnTheMainQueue) {
    HttpTestServer failing(ScriptedAnswer{500, "database unavailable"});
    PurgeReporter reporter(client, {.backendBaseURL = failing.origin(), .userId = "user_2abc", .updateFeedURL = {}});
    reporter.reportPurge(9, purgeAppAction, "Photoshop");
    ASSERT_TRUE(client.waitForIdle(30s));
    EXPECT_EQ(failing.requests().size(), 1u);
    EXPECT_EQ(mainQueue.runPending(), 1); // the dropped outcome is delivered, once, and has no effect
}

} // namespace
} // namespace vantora
