#include "status_notifier_item.h"

#include "shell/tray_click_point.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

namespace vantora {
namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kTitle = QStringLiteral("Vantora");

// The org.kde.StatusNotifierItem interface of the item: its public slots are the methods, its
// properties and signals those of the protocol.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(vantora::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(vantora::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem& item) : QDBusAbstractAdaptor(&item), item_(item) {
        connect(&item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("vantora"); }
    QString title() const { return kTitle; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // No themed name: the hosts draw the pixmaps, which are tinted for the bar.
    QString iconName() const { return {}; }
    StatusNotifierPixmaps iconPixmap() const { return item_.iconPixmaps(); }
    StatusNotifierToolTip toolTip() const { return {{}, {}, kTitle, {}}; }
    // A left click opens the panel; the menu is for the right button.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(kMenuPath); }

public slots:
    void Activate(int x, int y) { item_.activate({x, y}); }
    void ContextMenu(int x, int y) { item_.popUpMenu({x, y}); }
    // The middle button and the wheel mean nothing here; answering keeps hosts from reporting
    // a missing method.
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewIcon();

private:
    StatusNotifierItem& item_;
};

int nextItemNumber() {
    static int items = 0;
    return ++items;
}

} // namespace

bool hasStatusNotifierWatcher(const QDBusConnection& bus) {
    return bus.isConnected() && bus.interface()->isServiceRegistered(kStatusNotifierWatcherService);
}

bool trayOpensMenuOnLeftClick(QStringView currentDesktop) {
    for (const QStringView desktop : currentDesktop.split(u':'))
        if (desktop.compare(u"GNOME", Qt::CaseInsensitive) == 0 || desktop.compare(u"Unity", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QIcon icon, TrayMenu menu)
    : bus_(std::move(bus)), serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(nextItemNumber())),
      menu_(std::move(menu)), menuExporter_(menu_),
      watcherRestarts_(kStatusNotifierWatcherService, bus_, QDBusServiceWatcher::WatchForRegistration) {
    registerStatusNotifierTypes();
    setIcon(std::move(icon));
    new StatusNotifierItemAdaptor(*this);
    bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    menuExporter_.exportAt(bus_, kMenuPath);
    connect(&menuExporter_, &DBusMenuExporter::opened, this, &StatusNotifierItem::menuOpened);
    bus_.registerService(serviceName_);
    connect(&watcherRestarts_, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierItem::registerWithWatcher);
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    // Hosts drop the icon when the connection goes, which ends with the application.
    bus_.unregisterService(serviceName_);
    bus_.unregisterObject(kMenuPath);
    bus_.unregisterObject(kItemPath);
}

QString StatusNotifierItem::toolTip() const {
    return kTitle;
}

void StatusNotifierItem::setIcon(QIcon icon) {
    icon_ = std::move(icon);
    pixmaps_ = statusNotifierPixmaps(icon_);
    emit iconChanged();
}

void StatusNotifierItem::activate(QPoint hostPoint) {
    QList<QRectF> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.append(screen->geometry());
    const std::optional<QPointF> point = plausibleTrayPoint(hostPointToScreen(hostPoint), screens);
    emit activated(point ? std::optional(PanelAnchor::clickedAt(*point)) : std::nullopt);
}

void StatusNotifierItem::popUpMenu(QPoint hostPoint) {
    // After the host's call is answered: the menu runs an event loop of its own until it closes.
    const QPoint where = hostPointToScreen(hostPoint).toPoint();
    QMetaObject::invokeMethod(
        this, [this, where] { popUpTrayMenu(menu_, where); }, Qt::QueuedConnection);
}

void StatusNotifierItem::registerWithWatcher() {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kStatusNotifierWatcherService, kStatusNotifierWatcherPath,
                                       kStatusNotifierWatcherService, QStringLiteral("RegisterStatusNotifierItem"))
        // By object path, which the watcher pairs with this connection's unique name. Given the
        // well-known name, GNOME's AppIndicator extension races its own watch of that name
        // against reading the item, and now and then drops the icon.
        << kItemPath;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError())
            std::fprintf(stderr, "vantora: the tray did not take the icon: %s\n", qPrintable(reply.error().message()));
        finished->deleteLater();
    });
}

} // namespace vantora

#include "status_notifier_item.moc"
