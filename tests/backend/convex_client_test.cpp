/*
 * Runs the client against real local servers and checks both ends: what the server received and
 * what the completion was given. Most tests script one answer, send through performAndWait and
 * compare the value or the error kind. Completions arrive through the fixture's manual queue, so
 * they run only while the test pumps it; the concurrency test does this by hand with
 * CompletionLog, because it needs two requests open at once. The final test uses no network and
 * feeds finished exchanges straight to checkedAnswerBody.
 */
#include "backend/convex_client.h"
#include "completion_log.h"
#include "http_test_server.h"
#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "tls_test_server.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace vantora {
namespace {

using namespace std::chrono_literals;
using testing::HttpTestServer;
using testing::performAndWait;
using testing::ScriptedAnswer;
using Json = nlohmann::json;

// The status is a placeholder: with neverAnswer set, the server reads the request and then only
// waits for the client to hang up.
const ScriptedAnswer neverAnswering{.status = 200, .body = {}, .neverAnswer = true};

class ConvexClientTest : public ::testing::Test {
protected:
    // Declared before mainQueue, whose initialiser takes it; members are built in this order and
    // destroyed in reverse.
    FakeClock clock;
    ManualMainQueue mainQueue{clock};
};

TEST_F(ConvexClientTest, PostsOnlyPathAndArgsWithTheOneHeaderOfItsOwn) {
    HttpTestServer server(ScriptedAnswer{200, R"({"value":null})"});
    ConvexClient client(mainQueue);
    // Long enough that curl would ask the server to confirm the upload first ("Expect").
    const Json::object_t args{{"text", "a/b \"quoted\" " + std::string(1'100'000, 'x')},
                              {"flag", true},
                              {"list", Json::array({1, "two", nullptr})},
                              {"nested", {{"n", -3}}},
                              {"largest", std::numeric_limits<std::uint64_t>::max()}};

    const auto outcome = performAndWait<EmptyResponse>(client, mainQueue, server.origin() + "/api/mutation", args);

    EXPECT_TRUE(outcome.has_value());
    ASSERT_EQ(server.requests().size(), 1u);
    // Taken as a copy, because requests() returns a temporary vector that is gone after this
    // statement.
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/mutation");
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers) names.push_back(name);
    // Sorted so that the order in which the headers were sent does not matter. The comparison is
    // with the full list, so one extra header, such as Expect, fails the test.
    std::ranges::sort(names);
    // Host and Content-Length come with HTTP itself; Content-Type is the one header the client sets.
    EXPECT_EQ(names, (std::vector<std::string>{"content-length", "content-type", "host"}));
    EXPECT_EQ(request.header("content-type"), "application/json");
    const Json body = Json::parse(request.body);
    EXPECT_EQ(body, (Json{{"path", "tests:call"}, {"args", args}}));
    // nlohmann compares numbers across types, so the equality above does not settle how the number
    // was sent. As a double, 2^64 - 1 would have been rounded to 2^64.
    EXPECT_TRUE(body["args"]["largest"].is_number_unsigned());
}

// A 201 with a perfectly good envelope is still an error, so the status is judged before the body.
// An empty body leaves the description with nothing after the colon, while bytes that are not
// valid UTF-8 are replaced by "Unknown error".
TEST_F(ConvexClientTest, AnswersOtherThanExactly200AreApiErrorsWithTheBodyText) {
    struct Case {
        int status;
        std::string body;
        std::string description;
    } cases[] = {
        {201, R"({"value":null})", R"(Server error: {"value":null})"},
        {204, "", "Server error: "},
        {400, "bad args", "Server error: bad args"},
        {500, "Ünïcode failure", "Server error: Ünïcode failure"},
        {500, "\xff\xfe not text", "Server error: Unknown error"},
        {302, "", "Server error: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The answer is fixed when the server is built, so each case gets a server of its own.
        HttpTestServer server(ScriptedAnswer{c.status, c.body});
        ConvexClient client(mainQueue);
        const auto outcome = performAndWait<EmptyResponse>(client, mainQueue, server.origin() + "/api/mutation");
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().kind(), ConvexError::Kind::apiError);
        EXPECT_EQ(outcome.error().errorDescription(), c.description);
    }
}

// Each body is requested twice, once as EmptyResponse and once as int. EmptyResponse accepts
// whatever stands under "value", null included, but needs an object with that key at the top
// level; int also needs a number there. The 100,000 nested arrays must decode too, which could
// exhaust the stack if decoding recursed once per level.
TEST_F(ConvexClientTest, A200AnswerGivesItsValueOrADecodingFailure) {
    struct Case {
        std::string body;
        bool decodesAsEmpty;
        std::optional<int> decodedInt;
    } cases[] = {
        {R"({"value":null})", true, std::nullopt},
        {R"({"value":42,"status":"success"})", true, 42},
        {R"({"value":{"nested":[1]}})", true, std::nullopt},
        {R"({"value":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}", true, std::nullopt},
        {R"({"status":"success"})", false, std::nullopt},
        {R"([{"value":1}])", false, std::nullopt},
        {"<html>gateway</html>", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        HttpTestServer server(ScriptedAnswer{200, c.body});
        ConvexClient client(mainQueue);
        const std::string url = server.origin() + "/api/query";

        const auto empty = performAndWait<EmptyResponse>(client, mainQueue, url);
        EXPECT_EQ(empty.has_value(), c.decodesAsEmpty);
        if (!empty) {
            EXPECT_EQ(empty.error().kind(), ConvexError::Kind::decoding);
        }

        const auto number = performAndWait<int>(client, mainQueue, url);
        // A failure is mapped to nullopt so that one comparison covers both the decoded number and
        // its absence.
        EXPECT_EQ(number.has_value() ? std::optional(*number) : std::nullopt, c.decodedInt);
        if (!number) {
            EXPECT_EQ(number.error().kind(), ConvexError::Kind::decoding);
        }
    }
}

// The envelope has 14 characters, so 1,048,562 spaces bring it to exactly 1,048,576 bytes, which
// is accepted; one more space is refused. Trailing spaces are valid JSON, so length alone decides.
// The third body is not JSON at all, yet must fail as a transfer error and not as a decoding one.
TEST_F(ConvexClientTest, AnAnswerLongerThanAMegabyteEndsTheTransferAsAFailure) {
    const std::size_t limit = 1024 * 1024;
    const std::string envelope = R"({"value":null})";
    const struct {
        std::string body;
        bool accepted;
    } cases[] = {
        {envelope + std::string(limit - envelope.size(), ' '), true},
        {envelope + std::string(limit - envelope.size() + 1, ' '), false},
        {std::string(8 * limit, '['), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.size());
        HttpTestServer server(ScriptedAnswer{200, c.body});
        ConvexClient client(mainQueue);
        const auto outcome = performAndWait<EmptyResponse>(client, mainQueue, server.origin() + "/api/mutation");
        EXPECT_EQ(outcome.has_value(), c.accepted);
        if (!outcome) {
            EXPECT_EQ(outcome.error().kind(), ConvexError::Kind::transfer);
            EXPECT_NE(outcome.error().errorDescription().find("longer than the 1048576 bytes accepted"),
                      std::string::npos)
                << outcome.error().errorDescription();
        }
    }
}

TEST_F(ConvexClientTest, ARefusedConnectionOrASilentServerIsATransferError) {
    testing::RefusingPort refusing;
    // One client serves both halves. The short time-out matters for the silent server, which would
    // otherwise hold the test up for as long as the client is willing to wait.
    ConvexClient client(mainQueue, {.timeout = 200ms, .caBundlePath = {}});
    const auto refused = performAndWait<EmptyResponse>(client, mainQueue, refusing.origin() + "/api/mutation");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ConvexError::Kind::transfer);
    EXPECT_FALSE(refused.error().detail().empty());

    HttpTestServer silent(neverAnswering);
    const auto timedOut = performAndWait<EmptyResponse>(client, mainQueue, silent.origin() + "/api/mutation");
    ASSERT_FALSE(timedOut.has_value());
    EXPECT_EQ(timedOut.error().kind(), ConvexError::Kind::transfer);
    EXPECT_NE(timedOut.error().errorDescription().find("timed out"), std::string::npos)
        << timedOut.error().errorDescription();
    // Reporting the time-out is not enough: the client must also close its connection, which the
    // server sees as a hang-up.
    EXPECT_TRUE(silent.waitForHangUp());
}

TEST_F(ConvexClientTest, ArgumentsThatAreNotJsonFailOnTheMainQueueAndSendNothing) {
    HttpTestServer server(ScriptedAnswer{200, R"({"value":null})"});
    ConvexClient client(mainQueue);
    // The byte 0xFF cannot occur in UTF-8, so the text has no JSON form. performAndWait also
    // checks that this early failure arrives through the queue and not from inside performRequest.
    const auto failed = performAndWait<EmptyResponse>(client, mainQueue, server.origin() + "/api/mutation",
                                                      {{"appName", "\xff broken"}});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), ConvexError::Kind::encoding);

    // A request sent afterwards is the only one the server ever sees.
    EXPECT_TRUE(
        performAndWait<EmptyResponse>(client, mainQueue, server.origin() + "/api/mutation", {{"appName", "after"}})
            .has_value());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(Json::parse(server.requests().front().body)["args"]["appName"], "after");
}

TEST_F(ConvexClientTest, RequestsRunConcurrentlyAndTheClientAbandonsThoseInFlightWhenItGoes) {
    HttpTestServer silent(neverAnswering);
    HttpTestServer answering(ScriptedAnswer{200, R"({"value":7})"});
    // Declared outside the block because its completion holds a pointer to it, and the log is
    // still inspected after the client has gone.
    testing::CompletionLog<int> abandoned;
    {
        // A time-out far beyond the test's own limit: only abandoning can end this request.
        ConvexClient client(mainQueue, {.timeout = 24h, .caBundlePath = {}});
        client.performRequest<int>(silent.origin() + "/api/mutation", "tests:slow", {}, abandoned.completion());
        // Makes sure the slow request is in flight before the fast one starts; otherwise the fast
        // answer would prove nothing about concurrency.
        ASSERT_TRUE(silent.waitForRequests(1));

        testing::CompletionLog<int> answered;
        client.performRequest<int>(answering.origin() + "/api/query", "tests:fast", {}, answered.completion());
        ASSERT_TRUE(mainQueue.runUntil([&] { return !answered.outcomes.empty(); }));
        EXPECT_EQ(answered.outcomes.front().value_or(0), 7);
        // The slow request is still open, so the client must not report itself idle.
        EXPECT_FALSE(client.waitForIdle(50ms));
    }
    EXPECT_TRUE(silent.waitForHangUp());
    // Runs whatever the destroyed client may have left in the queue, so that the empty log below
    // means that no completion was posted, not merely that none has run yet.
    mainQueue.runPending();
    EXPECT_TRUE(abandoned.outcomes.empty());
}

TEST_F(ConvexClientTest, HttpsIsAcceptedOnlyFromAVerifiedServer) {
    testing::TempHome home;
    testing::TlsTestServer server(home);
    const std::string url = server.origin() + "/api/mutation";

    // With default options the client has no reason to trust the test's certificate. The second
    // client asks the same server for the same URL, so only the CA bundle accounts for the
    // different outcome.
    ConvexClient systemAuthorities(mainQueue);
    const auto refused = performAndWait<std::string>(systemAuthorities, mainQueue, url);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ConvexError::Kind::transfer);

    ConvexClient trustingTheTestAuthority(mainQueue, {.timeout = 60s, .caBundlePath = server.certificatePath()});
    EXPECT_EQ(performAndWait<std::string>(trustingTheTestAuthority, mainQueue, url).value_or(""), "tls");
}

// Each case fixes one step of the order. A transfer error comes first; a missing body is "No
// response" even with status 500; only then does the status count. An empty body with status 200
// passes here, as judging its content is left to decoding.
TEST(CheckedAnswerBody, DecidesTransferErrorThenMissingAnswerThenStatus) {
    struct Case {
        HttpExchange exchange;
        std::optional<std::string> body;
        std::string description;
    } cases[] = {
        {std::unexpected("Could not resolve host: nowhere"), std::nullopt,
         "The request failed: Could not resolve host: nowhere"},
        {HttpAnswer{0, std::nullopt}, std::nullopt, "No response from server."},
        {HttpAnswer{500, std::nullopt}, std::nullopt, "No response from server."},
        {HttpAnswer{500, "oops"}, std::nullopt, "Server error: oops"},
        {HttpAnswer{200, ""}, "", ""},
        {HttpAnswer{200, "{}"}, "{}", ""},
    };
    for (auto& c : cases) {
        const auto checked = checkedAnswerBody(c.exchange);
        EXPECT_EQ(checked.has_value() ? std::optional(*checked) : std::nullopt, c.body);
        if (!checked) {
            EXPECT_EQ(checked.error().errorDescription(), c.description);
        }
    }
}

} // namespace
} // namespace vantora
