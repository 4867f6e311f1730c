/*
 * Tests the tray item over a real D-Bus connection, in the place of a tray host. Each test gets
 * its own bus, makes an item on the application's connection and calls it from the host's, through
 * call and its helpers property and layout. Item and host share one thread, so an answer needs the
 * event loop that callFromHost runs. Only the registration test creates a watcher; the others
 * reach the item directly by its service name.
 */
#include "private_session_bus.h"
#include "shell/dbus_menu_layout.h"
#include "shell/status_notifier_icon.h"
#include "shell/status_notifier_item.h"
#include "shell/tray_icon_image.h"
#include "support/qt_test_environment.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>
#include <gtest/gtest.h>

namespace vantora {
namespace {

using testing::FakeStatusNotifierWatcher;
using testing::PrivateSessionBus;

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// An item on a private bus, as a tray host sees it.
class StatusNotifierItemTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a bus that
    // didn't come up.
    void SetUp() override { ASSERT_TRUE(bus.failure().isEmpty()) << bus.failure().toStdString(); }

    // The menu holds a command, a separator (the empty entry) and a command with a shortcut. Hosts
    // see them as ids 1, 2 and 3, under the root 0, and each command appends its own id to
    // triggered. The commands capture the fixture, so an item must not outlive it; the tests keep
    // it in a local variable.
    std::unique_ptr<StatusNotifierItem> makeItem() {
        TrayMenu menu{{QStringLiteral("First"), [this] { triggered.append(1); }, {}},
                      {},
                      {QStringLiteral("Last"), [this] { triggered.append(3); }, QKeySequence(Qt::CTRL | Qt::Key_Q)}};
        return std::make_unique<StatusNotifierItem>(bus.application(), trayIconImage(kTintOnDarkTray), std::move(menu));
    }

    QDBusMessage call(const StatusNotifierItem& item, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments) const {
        QDBusMessage message = QDBusMessage::createMethodCall(item.serviceName(), path, interface, method);
        message.setArguments(arguments);
        return bus.callFromHost(message);
    }

    // Get wraps its value in a D-Bus variant, which is unpacked here. An error reply becomes an
    // invalid QVariant, which converts to an empty string in the text checks.
    QVariant property(const StatusNotifierItem& item, const QString& name) const {
        const QDBusMessage reply =
            call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", {kItemInterface, name});
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).value<QDBusVariant>().variant()
                                                          : QVariant();
    }

    DBusMenuLayout layout(const StatusNotifierItem& item, int parent, int depth, const QStringList& names) const {
        const QDBusMessage reply = call(item, "/MenuBar", kMenuInterface, "GetLayout", {parent, depth, names});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.arguments().size(), 2);
        // The layout is the second of the two values in the reply, hence index 1.
        return qdbus_cast<DBusMenuLayout>(reply.arguments().value(1));
    }

    PrivateSessionBus bus;
    QList<int> triggered;
};

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherAndAgainWhenTheWatcherRestarts) {
    auto watcher = std::make_unique<FakeStatusNotifierWatcher>(bus.host());
    const auto item = makeItem();
    EXPECT_TRUE(item->serviceName().startsWith("org.kde.StatusNotifierItem-")) << item->serviceName().toStdString();
    // By its path on the application's connection, which is where hosts read it.
    const QStringList registered{bus.application().baseService() + "/StatusNotifierItem"};
    // Registration is a D-Bus call that arrives some time after the constructor returns, so the
    // list is filled only once events have run.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !watcher->registeredItems().isEmpty(); }));
    EXPECT_EQ(watcher->registeredItems(), registered);

    // The old watcher has to go before the new one is made. Assigning directly would build the new
    // one first, and the old destructor would then withdraw the service name and object path that
    // both use on the same connection.
    watcher.reset();
    watcher = std::make_unique<FakeStatusNotifierWatcher>(bus.host());
    EXPECT_TRUE(testing::processEventsUntil([&] { return !watcher->registeredItems().isEmpty(); }))
        << "a restarted watcher knows nothing of the items before it";
    EXPECT_EQ(watcher->registeredItems(), registered);
}

TEST_F(StatusNotifierItemTest, PublishesWhatHostsShow) {
    const auto item = makeItem();
    registerStatusNotifierTypes();
    EXPECT_EQ(property(*item, "Category").toString(), "ApplicationStatus");
    EXPECT_EQ(property(*item, "Id").toString(), "vantora");
    EXPECT_EQ(property(*item, "Title").toString(), "Vantora");
    EXPECT_EQ(property(*item, "Status").toString(), "Active");
    EXPECT_EQ(property(*item, "ItemIsMenu").toBool(), false) << "a left click is for the panel";
    EXPECT_EQ(property(*item, "Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    EXPECT_EQ(qdbus_cast<StatusNotifierToolTip>(property(*item, "ToolTip")).title, "Vantora");

    const auto pixmaps = qdbus_cast<StatusNotifierPixmaps>(property(*item, "IconPixmap"));
    ASSERT_FALSE(pixmaps.isEmpty());
    // Guards the loop below: with no solid pixel at all, its colour check would never run and the
    // test would pass on an empty icon.
    bool drawn = false;
    for (const StatusNotifierPixmap& pixmap : pixmaps) {
        // Four bytes a pixel without padding between rows; a 22 × 22 picture would take 1936
        // bytes.
        ASSERT_EQ(pixmap.argb.size(), qsizetype(pixmap.width) * pixmap.height * 4) << pixmap.width;
        // Network byte order: alpha, red, green, blue; the glyph's solid pixels carry the tint.
        for (qsizetype at = 0; at < pixmap.argb.size(); at += 4) {
            // Reading the four bytes as one big-endian number gives the layout of QRgb on any
            // machine, so qAlpha and QColor can take it directly.
            const auto pixel = qFromBigEndian<quint32>(pixmap.argb.constData() + at);
            if (qAlpha(pixel) != 255) continue;
            // This fromRgb ignores the alpha in its argument and returns an opaque colour, so only
            // the colour parts of the pixel are compared.
            EXPECT_EQ(QColor::fromRgb(pixel), kTintOnDarkTray);
            drawn = true;
        }
    }
    EXPECT_TRUE(drawn) << "no solid pixel in any size";
}

TEST_F(StatusNotifierItemTest, ActivationPassesOnTheClickedPointWhenItLiesOnABar) {
    const auto item = makeItem();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* what;
        QPoint sent;
        bool trusted;
    };
    // Points are derived from the real screen, whatever size the platform reports. The fixed point
    // (10, 17) is as near to an edge as the accepted ones, which lie 12 or 20 points in, and yet
    // must give no anchor when the screen starts at (0, 0): nearness to an edge alone isn't
    // enough.
    const Case cases[] = {
        {"on a top bar", {screen.center().x(), screen.top() + 12}, true},
        {"on a bottom bar", {screen.center().x(), screen.bottom() - 12}, true},
        {"on a right-hand bar", {screen.right() - 20, screen.center().y()}, true},
        {"relative to the icon (waybar)", {10, 17}, false},
        {"in the middle of the screen", screen.center(), false},
        {"off every screen", {screen.right() + 500, screen.top() + 12}, false},
    };
    for (const Case& c : cases) {
        // Two levels keep two outcomes apart: an empty outer value means the signal never came, an
        // empty inner one that it came without a position.
        std::optional<std::optional<PanelAnchor>> received;
        const auto connection = QObject::connect(item.get(), &TrayIcon::activated,
                                                 [&](std::optional<PanelAnchor> clicked) { received = clicked; });
        const QDBusMessage reply =
            call(*item, "/StatusNotifierItem", kItemInterface, "Activate", {c.sent.x(), c.sent.y()});
        // The handler writes to a variable of this round, so it is disconnected before the round
        // ends; otherwise the next case's signal would also reach a dead variable.
        QObject::disconnect(connection);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.what;
        ASSERT_TRUE(received.has_value()) << c.what;
        if (c.trusted) {
            ASSERT_TRUE(received->has_value()) << c.what;
            // The point becomes an icon of zero size at the sent position, the form in which the
            // placement code takes a bare click.
            EXPECT_EQ((*received)->icon, QRectF(QPointF(c.sent), QSizeF(0, 0))) << c.what;
        } else {
            EXPECT_FALSE(received->has_value()) << c.what;
        }
    }
}

TEST_F(StatusNotifierItemTest, ExportsTheMenuWithNamedEntries) {
    const auto item = makeItem();
    // Starts at the root with depth -1, which brings the children along, and an empty name list,
    // which leaves the properties unfiltered.
    const DBusMenuLayout root = layout(*item, 0, -1, {});
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value("children-display").toString(), "submenu");
    ASSERT_EQ(root.children.size(), 3);
    EXPECT_EQ(root.children[0].id, 1);
    EXPECT_EQ(root.children[0].properties.value("label").toString(), "First");
    EXPECT_TRUE(root.children[0].properties.value("enabled").toBool());
    EXPECT_EQ(root.children[1].properties.value("type").toString(), "separator");
    EXPECT_FALSE(root.children[1].properties.contains("label"));
    EXPECT_EQ(root.children[2].properties.value("label").toString(), "Last");
    // A shortcut travels as a list of key combinations, each a list of names, so Ctrl+Q becomes
    // one combination of "Control" and a lower-case "q".
    EXPECT_EQ(qdbus_cast<QList<QStringList>>(root.children[2].properties.value("shortcut")),
              (QList<QStringList>{{"Control", "q"}}));

    EXPECT_TRUE(layout(*item, 0, 0, {}).children.isEmpty()) << "depth 0 is the item alone";
    const DBusMenuLayout labelsOnly = layout(*item, 0, 1, {"label"});
    ASSERT_EQ(labelsOnly.children.size(), 3);
    // Comparing the whole map shows that the name filter also drops what wasn't asked for, such as
    // the shortcut of this entry.
    EXPECT_EQ(labelsOnly.children[2].properties, (QVariantMap{{"label", "Last"}}));
    EXPECT_EQ(layout(*item, 3, -1, {}).properties.value("label").toString(), "Last");

    // Ids run from 0 to 3 here, so 7 must bring an error and not an empty layout.
    const QDBusMessage unknown = call(*item, "/MenuBar", kMenuInterface, "GetLayout", {7, -1, QStringList()});
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    const QDBusMessage label = call(*item, "/MenuBar", kMenuInterface, "GetProperty", {1, QString("label")});
    EXPECT_EQ(label.arguments().value(0).value<QDBusVariant>().variant().toString(), "First");
}

TEST_F(StatusNotifierItemTest, AClickOnAMenuEntryRunsItsCommandOnce) {
    const auto item = makeItem();
    // The argument types have to match the method's D-Bus signature: the data is wrapped as a
    // variant, though it holds only an empty string, and the timestamp is unsigned, hence 0u.
    const auto send = [&](int id, const char* event) {
        const QVariant noData = QVariant::fromValue(QDBusVariant(QString()));
        return call(*item, "/MenuBar", kMenuInterface, "Event", {id, QString(event), noData, 0u}).type();
    };
    EXPECT_EQ(send(1, "hovered"), QDBusMessage::ReplyMessage);
    // A click on a separator is answered normally but runs nothing, unlike the unknown id 9, which
    // is an error.
    EXPECT_EQ(send(2, "clicked"), QDBusMessage::ReplyMessage) << "a separator";
    EXPECT_EQ(send(3, "opened"), QDBusMessage::ReplyMessage);
    EXPECT_EQ(send(9, "clicked"), QDBusMessage::ErrorMessage) << "no such item";
    // A command may run after its reply has been sent, so pending events are handled before
    // checking that nothing ran.
    QCoreApplication::processEvents();
    EXPECT_TRUE(triggered.isEmpty()) << "only a click on a command runs it";

    EXPECT_EQ(send(3, "clicked"), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(testing::processEventsUntil([&] { return !triggered.isEmpty(); }));
    // One more round gives a second run of the command the chance to show; stopping at the first
    // entry would miss it.
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered, QList<int>{3});
}

} // namespace
} // namespace vantora
