"""What a StatusNotifierItem host reads of an item over the session bus: its exported menu."""

import re

WATCHER = ("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")


def registered_items(session):
    """(bus name, object path) of each item the watcher knows."""
    answer = session.run("gdbus", "call", "--session", "--dest", WATCHER[0], "--object-path", WATCHER[1],
                         "--method", "org.freedesktop.DBus.Properties.Get", WATCHER[0],
                         "RegisteredStatusNotifierItems", check=False)
    items = []
    # "name", "name/path", or GNOME's "name@/path" for an item registered by its path.
    for entry in re.findall(r"'([^']+)'", answer):
        service, _, path = entry.partition("/")
        items.append((service.removesuffix("@"), "/" + path if path else "/StatusNotifierItem"))
    return items


def menu_labels(session):
    """The labels of the menus the registered items export: [] for an item without a menu."""
    labels = []
    for service, path in registered_items(session):
        answer = session.run("gdbus", "call", "--session", "--dest", service, "--object-path", path, "--method",
                             "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Menu",
                             check=False)
        menu = re.search(r"objectpath '([^']+)'", answer)
        if not menu or menu.group(1) == "/NO_DBUSMENU":
            continue
        layout = session.run("gdbus", "call", "--session", "--dest", service, "--object-path", menu.group(1),
                             "--method", "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]", check=False)
        labels += re.findall(r"'label': <'((?:[^'\\]|\\.)*)'>", layout)
    return labels
