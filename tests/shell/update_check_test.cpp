/*
 * Tests the update check from the inside out: version ordering, address rules and feed parsing as
 * plain functions, then the checker over real HTTP, then the controller with its message window.
 * The network tests fetch from a small server on the loopback address, which lives in the same
 * thread as the checker. Neither side advances unless an event loop runs, so these tests start a
 * check and then spin a loop until the answer arrives or ten seconds pass.
 */
#include "shell/appcast.h"
#include "shell/update_check_result.h"
#include "shell/update_checker.h"
#include "shell/update_url.h"
#include "shell/updater_controller.h"
#include "shell/version_compare.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace vantora {
namespace {

// The folder is fixed at compile time by a macro. A file that can't be opened is recorded as a
// failure, but the test goes on with empty bytes.
QByteArray readTestFile(const char* name) {
    QFile file(QStringLiteral(VANTORA_SHELL_TEST_DATA "/%1").arg(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Stands in as the feed's own address when a test parses bytes directly; no test downloads from
// it.
const QUrl kFeedUrl(QStringLiteral("https://vantora.example/appcast.xml"));

// Numbers are compared as numbers, so 1.10 is above 1.9. Missing parts count as zero, which makes
// 2.0 equal to 2 and an empty version equal to 0. Leading zeros, a leading v and a suffix such as
// -beta make no difference.
TEST(VersionCompare, ComparesNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"0.1.0", "0.1.1", -1},
        {"2.0", "2", 0},
        {"1.0.0", "1", 0},
        {"1.01", "1.1", 0},
        {"10", "9", 1},
        {"", "0", 0},
        {"", "0.0.1", -1},
        {"v2.1-beta", "2.1", 0},
        {"1.123456789012345678901234567890", "1.99", 1}, // more digits than any integer holds
    };
    for (const auto& c : cases) {
        // Both directions are checked, since an order that is right only one way round would give
        // wrong answers when picking the newest item.
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(UpdateUrl, AllowsHttpsAndLoopbackHttpOnly) {
    struct Case {
        const char* url;
        // Plain http passes only for localhost, ::1 and 127.x.x.x addresses, which never leave the
        // machine. An https address still needs a host, and a relative address has no scheme to
        // judge, so both of those rows are refused.
        bool allowed;
    } cases[] = {
        {"https://vantora.example/appcast.xml", true},
        {"HTTPS://vantora.example/", true},
        {"http://vantora.example/appcast.xml", false},
        {"http://127.0.0.1:8080/feed", true},
        {"http://127.8.9.10/feed", true},
        {"http://localhost/feed", true},
        {"http://[::1]:9000/feed", true},
        {"file:///usr/bin/true", false},
        {"ftp://vantora.example/feed", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"appcast.xml", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAllowedUpdateUrl(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

TEST(Appcast, ReadsVersionsAndPagesAndLeavesOutUnusableItems) {
    const auto items = parseAppcast(readTestFile("appcast.xml"), kFeedUrl);
    ASSERT_TRUE(items.has_value()) << items.error().toStdString();
    // Items stay in this order rather than being sorted by version, so the newest has to be
    // searched for. Comparing as text would pick 1.9.2 over 1.10.0.
    const std::vector<AppcastItem> expected{
        {"1.9.2", QUrl("https://vantora.example/releases/1.9.2")},
        {"1.10.0", QUrl("https://vantora.example/download/vantora-1.10.0.tar.gz")},
        {"1.4", QUrl("https://vantora.example/releases/1.4.html")},
    };
    EXPECT_EQ(*items, expected);
    EXPECT_EQ(newestItem(*items), expected[1]);
    // An empty list has no newest item, which is an ordinary answer and not an error.
    EXPECT_EQ(newestItem({}), std::nullopt);
}

TEST(Appcast, ReportsMalformedXmlWithItsLine) {
    const auto items = parseAppcast(readTestFile("appcast_broken.xml"), kFeedUrl);
    ASSERT_FALSE(items.has_value());
    // Only the start of the message is compared, up to the line number; the rest may be worded
    // freely.
    EXPECT_TRUE(items.error().startsWith("the feed is not well-formed XML (line 7")) << items.error().toStdString();
}

TEST(Appcast, ComparesTheNewestReleaseWithTheRunningVersion) {
    using Outcome = UpdateCheckResult::Outcome;
    const QByteArray feed = readTestFile("appcast.xml");
    struct Case {
        const char* current;
        Outcome outcome;
    } cases[] = {{"0.1.0", Outcome::newerVersion},
                 {"1.9.9", Outcome::newerVersion},
                 {"1.10.0", Outcome::upToDate},
                 {"2.0", Outcome::upToDate}};
    for (const auto& c : cases) {
        const UpdateCheckResult result = evaluateAppcast(c.current, feed, kFeedUrl);
        EXPECT_EQ(result.outcome, c.outcome) << c.current;
        // The newest release is reported even when it is not newer than the running one: with 2.0
        // running the result is up to date, and the version is still 1.10.0.
        EXPECT_EQ(result.version, "1.10.0") << c.current;
    }
    EXPECT_EQ(evaluateAppcast("0.1.0", feed, kFeedUrl).downloadPage,
              QUrl("https://vantora.example/download/vantora-1.10.0.tar.gz"));

    // A feed that lists nothing counts as a failed check, not as being up to date, because it says
    // nothing about which release is current.
    const UpdateCheckResult empty = evaluateAppcast("0.1.0", readTestFile("appcast_empty.xml"), kFeedUrl);
    EXPECT_EQ(empty.outcome, Outcome::failed);
    EXPECT_EQ(empty.reason, "the feed lists no release");
}

// Builds a complete response with a length that matches the body. The status must be one of those
// in the map, or the lookup throws. Extra headers must each end with their own line break, since
// the blank line that ends the header block follows directly.
QByteArray httpResponse(int status, const QByteArray& body, const QByteArray& extraHeaders = {}) {
    const std::map<int, QByteArray> reasons{{200, "OK"}, {204, "No Content"}, {302, "Found"}, {404, "Not Found"}};
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reasons.at(status) +
           "\r\nContent-Type: application/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// A web server on 127.0.0.1 that answers each path with a fixed response.
class FeedServer {
public:
    explicit FeedServer(std::map<QByteArray, QByteArray> responses) : responses_(std::move(responses)) {
        // No port is given, so the system picks a free one and tests running side by side don't
        // collide.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
    }

    // The port is known only once the server listens, so addresses have to be asked for after
    // construction.
    QUrl url(const char* path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path)));
    }
    const QList<QByteArray>& requestedPaths() const { return requestedPaths_; }

private:
    // Connections are closed after one answer, as the response headers announce, and the socket
    // deletes itself once disconnected.
    void serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            request_ += socket->readAll();
            // A request may arrive in several pieces, so nothing is answered until the blank line
            // that ends its headers is there.
            if (!request_.contains("\r\n\r\n")) return;
            // The path is the second word of the request: "GET /moved HTTP/1.1" gives "/moved".
            const QByteArray path = request_.split(' ').value(1);
            request_.clear();
            requestedPaths_.append(path);
            const auto found = responses_.find(path);
            socket->write(found != responses_.end() ? found->second : httpResponse(404, "not here"));
            // Closes only after the written bytes have gone out, so even the two-megabyte answer
            // is sent before the connection ends.
            socket->disconnectFromHost();
        });
    }

    std::map<QByteArray, QByteArray> responses_;
    QTcpServer server_;
    // One buffer shared by all connections, which works as long as requests come one after
    // another.
    QByteArray request_;
    // Holds unknown paths too, in order of arrival, so tests can tell how often the server was
    // asked.
    QList<QByteArray> requestedPaths_;
};

// Runs one check to its end; gives up after ten seconds rather than hang.
std::optional<UpdateCheckResult> runCheck(UpdateChecker& checker, const QUrl& feed) {
    std::optional<UpdateCheckResult> result;
    QEventLoop loop;
    // Tied to the loop, so the timer does nothing once the loop is gone.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    const bool started = checker.check(feed, [&](const UpdateCheckResult& answer) {
        EXPECT_FALSE(result.has_value()) << "completion called twice";
        result = answer;
        loop.quit();
    });
    EXPECT_TRUE(started);
    // The answer has to come from inside this loop. A quit issued before it starts is lost, and
    // the loop would then run until the timer ends it.
    loop.exec();
    return result;
}

TEST(UpdateChecker, FetchesTheFeedFromALoopbackServer) {
    using Outcome = UpdateCheckResult::Outcome;
    const QByteArray feed = readTestFile("appcast.xml");
    // The feeds cover a relative link, a redirect within the server, one to a plain http address
    // elsewhere, XML that stops early, a success status without content, and a body of 2048 KB
    // against a limit of 1024 KB.
    FeedServer server({
        {"/appcast.xml", httpResponse(200, feed)},
        {"/relative.xml", httpResponse(200, "<rss><channel><item><sparkle:version "
                                            "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                                            "3.0</sparkle:version><link>/releases/3.0</link></item></channel></rss>")},
        {"/moved", httpResponse(302, {}, "Location: /appcast.xml\r\n")},
        {"/moved-away", httpResponse(302, {}, "Location: http://vantora.example/appcast.xml\r\n")},
        {"/not-xml", httpResponse(200, "<rss><channel><item>")},
        {"/empty-answer", httpResponse(204, {})},
        {"/huge", httpResponse(200, QByteArray(2 * 1024 * 1024, ' '))},
    });
    struct Case {
        const char* path;
        Outcome outcome;
        // Holds the version for a successful row and the reason for a failed one, as only one of
        // them matters for each outcome.
        QString versionOrReason;
        QUrl page;
    } cases[] = {
        {"/appcast.xml", Outcome::newerVersion, "1.10.0",
         QUrl("https://vantora.example/download/vantora-1.10.0.tar.gz")},
        {"/relative.xml", Outcome::newerVersion, "3.0", server.url("/releases/3.0")},
        {"/moved", Outcome::newerVersion, "1.10.0", QUrl("https://vantora.example/download/vantora-1.10.0.tar.gz")},
        {"/moved-away",
         Outcome::failed,
         "the feed redirected to http://vantora.example/appcast.xml, which is not an https address",
         {}},
        {"/not-xml", Outcome::failed, "the feed is not well-formed XML (line 1: Premature end of document.)", {}},
        {"/empty-answer", Outcome::failed, "the feed server answered HTTP 204", {}},
        {"/huge", Outcome::failed, "the feed is larger than 1024 KB", {}},
    };
    // One checker runs every row, which also shows that it can be used again after a failure.
    UpdateChecker checker("0.1.0");
    for (const auto& c : cases) {
        const auto result = runCheck(checker, server.url(c.path));
        ASSERT_TRUE(result.has_value()) << c.path;
        EXPECT_EQ(result->outcome, c.outcome) << c.path;
        EXPECT_EQ(c.outcome == Outcome::failed ? result->reason : result->version, c.versionOrReason) << c.path;
        EXPECT_EQ(result->downloadPage, c.page) << c.path;
    }
}

TEST(UpdateChecker, ReportsAMissingFeedAndRefusesPlainHttpElsewhere) {
    FeedServer server({});
    UpdateChecker checker("0.1.0");

    const auto missing = runCheck(checker, server.url("/appcast.xml"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->outcome, UpdateCheckResult::Outcome::failed);
    EXPECT_TRUE(missing->reason.contains("Not Found")) << missing->reason.toStdString();

    // A refused address is still reported through the completion, just like a network failure; the
    // start itself succeeds.
    const auto insecure = runCheck(checker, QUrl("http://vantora.example/appcast.xml"));
    ASSERT_TRUE(insecure.has_value());
    EXPECT_EQ(insecure->reason, "the update feed http://vantora.example/appcast.xml is not an https address");
    // The missing feed was asked for once, with no retry.
    EXPECT_EQ(server.requestedPaths(), QList<QByteArray>{"/appcast.xml"});
}

TEST(UpdateChecker, RunsOneCheckAtATime) {
    FeedServer server({{"/appcast.xml", httpResponse(200, readTestFile("appcast.xml"))}});
    UpdateChecker checker("0.1.0");
    int laterCalls = 0;
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    ASSERT_TRUE(checker.check(server.url("/appcast.xml"), [&](const UpdateCheckResult&) { loop.quit(); }));
    EXPECT_TRUE(checker.isChecking());
    // A check that is turned away returns false, never calls its completion and sends no request,
    // as the two counts below confirm.
    EXPECT_FALSE(checker.check(server.url("/appcast.xml"), [&](const UpdateCheckResult&) { ++laterCalls; }));
    loop.exec();
    EXPECT_FALSE(checker.isChecking());
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

// Runs the event loop until `done` holds; false after ten seconds.
bool processEventsUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    // The condition has no signal of its own, so it is looked at every 10 ms.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    // Asked once more, so a condition that came true just as time ran out still counts.
    return done();
}

TEST(UpdaterController, ShowsOneWindowWithTheAnswer) {
    FeedServer server({{"/appcast.xml", httpResponse(200, readTestFile("appcast.xml"))}});
    struct Case {
        const char* current;
        std::optional<std::string> feed;
        QString text;
        bool offersDownload;
    } cases[] = {
        {"0.1.0", std::nullopt, "Couldn't check for updates: no update feed is configured", false},
        {"2.0", server.url("/appcast.xml").toString().toStdString(), "You're up to date", false},
        {"0.1.0", server.url("/appcast.xml").toString().toStdString(), "Vantora 1.10.0 is available", true},
        {"0.1.0", "http://vantora.example/appcast.xml",
         "Couldn't check for updates: the update feed http://vantora.example/appcast.xml is not an https address",
         false},
    };
    for (const auto& c : cases) {
        // The feed address comes from a function, and an empty answer from it means that none is
        // configured.
        UpdaterController controller(c.current, [&c] { return c.feed; });
        controller.checkForUpdates();
        ASSERT_TRUE(processEventsUntil([&] { return controller.dialog().window() != nullptr; })) << c.current;
        QMessageBox* window = controller.dialog().window();
        EXPECT_EQ(window->text(), c.text);
        EXPECT_EQ(window->windowTitle(), "Vantora");
        const auto buttons = window->buttons();
        const bool offersDownload = std::any_of(buttons.begin(), buttons.end(), [](QAbstractButton* button) {
            return button->text() == "Open Download Page";
        });
        EXPECT_EQ(offersDownload, c.offersDownload) << c.text.toStdString();

        // A second answer replaces the first window rather than piling up another.
        const QPointer<QMessageBox> first = window;
        controller.checkForUpdates();
        // Both halves are needed: the old window alone would satisfy the second one. The guarded
        // pointer turns null when the first window is destroyed, so the plain pointer above must
        // not be used from here on.
        ASSERT_TRUE(processEventsUntil([&] { return first.isNull() && controller.dialog().window(); }));
        EXPECT_EQ(controller.dialog().window()->text(), c.text);
    }
}

} // namespace
} // namespace vantora
