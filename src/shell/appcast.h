#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>
#include <vector>

namespace vantora {

// One release listed by an appcast feed.
struct AppcastItem {
    QString version;
    // The page to open for it: the item's link, else its enclosure's address.
    QUrl downloadPage;

    friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

// Reads an RSS appcast: every item with a version (the sparkle:shortVersionString, else the
// sparkle:version, given as an element of the item or as an attribute of its enclosure) and an
// https address to open. Relative addresses are resolved against `feedUrl`. Items without a
// version or without an acceptable address are left out. Fails with a one-line reason when the
// text is not well-formed XML.
std::expected<std::vector<AppcastItem>, QString> parseAppcast(QByteArrayView xml, const QUrl& feedUrl);

// The item with the highest version; none for an empty list.
std::optional<AppcastItem> newestItem(const std::vector<AppcastItem>& items);

} // namespace vantora
