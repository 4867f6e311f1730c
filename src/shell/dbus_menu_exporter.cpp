/*
 * Answers a tray host's D-Bus calls from a fixed list of entries, so no call alters what the next
 * one reads. Ids are positions: 0 is the root and n is menu_[n - 1], a mapping shared by the
 * layout, property and event calls. An id is checked with exists() before the list is indexed with
 * it; an unknown one ends in an error reply, is passed over, or is handed back in a list. Clicks
 * take their own path: trigger() queues the entry's command on the event loop instead of running
 * it inside the call.
 */
#include "dbus_menu_exporter.h"

#include <QMetaObject>

namespace vantora {
namespace {

constexpr int kRootId = 0;
// The menu never changes, so its layout keeps its first revision.
constexpr uint kLayoutRevision = 1;

// A shortcut in the protocol's form: one list of key names per key press, such as
// [["Control", "q"]].
QList<QStringList> shortcutKeys(const QKeySequence& shortcut) {
    QList<QStringList> presses;
    for (int index = 0; index < shortcut.count(); ++index) {
        QStringList keys;
        // Portable text does not change with the user's language, so the comparisons below hold
        // everywhere. Ctrl+Q becomes Control and q, while a longer name such as F5 passes through
        // unchanged.
        for (QString key : QKeySequence(shortcut[index]).toString(QKeySequence::PortableText).split('+')) {
            if (key == QLatin1String("Ctrl"))
                key = QStringLiteral("Control");
            else if (key == QLatin1String("Meta"))
                key = QStringLiteral("Super");
            else if (key.size() == 1)
                key = key.toLower();
            keys.append(key);
        }
        presses.append(keys);
    }
    return presses;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(TrayMenu menu, QObject* parent) : QObject(parent), menu_(std::move(menu)) {
    // Done here so that the types are registered before exportAt() can offer slots that use them.
    registerDBusMenuTypes();
}

// ExportAllSlots takes in slots without a Q_SCRIPTABLE mark, which these are. Signals are not
// exported, so opened() stays inside the program.
bool DBusMenuExporter::exportAt(QDBusConnection bus, const QString& path) {
    return bus.registerObject(path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
}

// With three entries the valid ids are 0 to 3; a negative id is refused too.
bool DBusMenuExporter::exists(int id) const {
    return id >= kRootId && id <= static_cast<int>(menu_.size());
}

// The id must have passed exists(): it is used as an index without a further check.
QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == kRootId) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const TrayMenuEntry& entry = menu_[static_cast<std::size_t>(id - 1)]; entry.isSeparator()) {
        all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        all.insert(QStringLiteral("label"), entry.title);
        all.insert(QStringLiteral("enabled"), true);
        all.insert(QStringLiteral("visible"), true);
        if (!entry.shortcut.isEmpty())
            all.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutKeys(entry.shortcut)));
    }
    if (names.isEmpty()) return all;
    QVariantMap chosen;
    // A name the item lacks is left out without an error; GetProperty() takes the resulting empty
    // map as its sign to refuse.
    for (const QString& name : names)
        if (const auto found = all.constFind(name); found != all.constEnd()) chosen.insert(name, *found);
    return chosen;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayout& layout) {
    if (!exists(parentId)) {
        refuseUnknownId(parentId);
        // The error reply has already been sent, so this value does not reach the host.
        return 0;
    }
    layout = {parentId, properties(parentId, propertyNames), {}};
    // A depth of -1 means all levels; the entries are the only level below the root.
    if (parentId == kRootId && recursionDepth != 0)
        for (int id = 1; id <= static_cast<int>(menu_.size()); ++id)
            layout.children.append({id, properties(id, propertyNames), {}});
    return kLayoutRevision;
}

QList<DBusMenuItemProperties> DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                   const QStringList& propertyNames) {
    QList<DBusMenuItemProperties> items;
    for (const int id : ids)
        if (exists(id)) items.append({id, properties(id, propertyNames)});
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    const QVariantMap found = exists(id) ? properties(id, {name}) : QVariantMap();
    if (found.isEmpty()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("menu item %1 has no property %2").arg(id).arg(name));
        return {};
    }
    return QDBusVariant(found.value(name));
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!trigger(id, eventId)) refuseUnknownId(id);
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> unknown;
    // An unknown id does not stop the group: the events after it still take effect, in order.
    for (const DBusMenuEvent& event : events)
        if (!trigger(event.id, event.eventId)) unknown.append(event.id);
    return unknown;
}

bool DBusMenuExporter::AboutToShow(int id) {
    if (!exists(id)) refuseUnknownId(id);
    return false; // nothing to update: the menu never changes
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    for (const int id : ids)
        if (!exists(id)) idErrors.append(id);
    return {};
}

bool DBusMenuExporter::trigger(int id, const QString& eventId) {
    if (!exists(id)) return false;
    if (id == kRootId && eventId == QLatin1String("opened")) emit opened();
    // Only a click runs a command; hosts also tell of hovering, opening and closing.
    if (id == kRootId || eventId != QLatin1String("clicked")) return true;
    // Id 1 is menu_[0]. Because `this` is the context object below, a queued command is dropped if
    // the exporter is destroyed first.
    const TrayMenuEntry& entry = menu_[static_cast<std::size_t>(id - 1)];
    // Queued, so that the host has its answer before a command such as "Quit" ends the program.
    if (!entry.isSeparator()) QMetaObject::invokeMethod(this, entry.trigger, Qt::QueuedConnection);
    return true;
}

void DBusMenuExporter::refuseUnknownId(int id) {
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item with id %1").arg(id));
}

} // namespace vantora
