/*
 * Reads an XML update feed into a list of releases and picks the one with the highest version.
 * parseAppcast walks the document once, gathering an item's fields until its end tag, where
 * itemFrom turns them into a release or drops the item. Malformed XML fails the whole parse,
 * including the items already read.
 */
#include "appcast.h"

#include "shell/update_url.h"
#include "shell/version_compare.h"

#include <QXmlStreamReader>

namespace vantora {
namespace {

constexpr QLatin1StringView kSparkleNamespace{"http://www.andymatuschak.org/xml-namespaces/sparkle"};

// What one <item> said, before deciding whether it names a usable release.
struct ItemFields {
    QString shortVersion;
    QString version;
    QString enclosureShortVersion;
    QString enclosureVersion;
    QString enclosureUrl;
    QString link;
    bool hasEnclosure = false;
};

QString firstNonEmpty(std::initializer_list<const QString*> texts) {
    for (const QString* text : texts)
        if (!text->isEmpty()) return *text;
    return {};
}

std::optional<AppcastItem> itemFrom(const ItemFields& fields, const QUrl& feedUrl) {
    // A short version wins over a plain one wherever it stands: an item with version 120 whose
    // enclosure has shortVersionString 1.4 yields 1.4.
    const QString version =
        firstNonEmpty({&fields.shortVersion, &fields.enclosureShortVersion, &fields.version, &fields.enclosureVersion});
    if (version.isEmpty()) return std::nullopt;
    for (const QString* address : {&fields.link, &fields.enclosureUrl}) {
        if (address->isEmpty()) continue;
        // A relative address is resolved against the feed's own. A link that is not allowed falls
        // through to the enclosure's url, and the item is dropped when neither passes.
        const QUrl page = feedUrl.resolved(QUrl(*address));
        if (isAllowedUpdateUrl(page)) return AppcastItem{version, page};
    }
    return std::nullopt;
}

void readEnclosure(const QXmlStreamReader& reader, ItemFields& fields) {
    if (fields.hasEnclosure) return; // the first enclosure describes the release
    fields.hasEnclosure = true;
    const QXmlStreamAttributes attributes = reader.attributes();
    fields.enclosureShortVersion =
        attributes.value(kSparkleNamespace, QLatin1StringView("shortVersionString")).toString().trimmed();
    fields.enclosureVersion = attributes.value(kSparkleNamespace, QLatin1StringView("version")).toString().trimmed();
    fields.enclosureUrl = attributes.value(QLatin1StringView("url")).toString().trimmed();
}

void readItemElement(QXmlStreamReader& reader, ItemFields& fields) {
    const QStringView space = reader.namespaceUri();
    const QStringView name = reader.name();
    // Moves the reader on to the element's end tag, so it may run only once per element; text
    // inside nested elements is left out.
    const auto text = [&reader] { return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed(); };
    // The namespace must be empty, so a namespaced link such as atom:link does not overwrite the
    // item's own.
    if (space.isEmpty() && name == u"link")
        fields.link = text();
    else if (space.isEmpty() && name == u"enclosure")
        readEnclosure(reader, fields);
    else if (space == kSparkleNamespace && name == u"shortVersionString")
        fields.shortVersion = text();
    else if (space == kSparkleNamespace && name == u"version")
        fields.version = text();
}

bool isItem(const QXmlStreamReader& reader) {
    return reader.namespaceUri().isEmpty() && reader.name() == u"item";
}

} // namespace

std::expected<std::vector<AppcastItem>, QString> parseAppcast(QByteArrayView xml, const QUrl& feedUrl) {
    QXmlStreamReader reader(xml.toByteArray());
    std::vector<AppcastItem> items;
    std::optional<ItemFields> current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && isItem(reader)) {
            // Starts from blank fields, so nothing carries over from an earlier item.
            current.emplace();
        } else if (reader.isStartElement() && current) {
            readItemElement(reader, *current);
        } else if (reader.isEndElement() && isItem(reader) && current) {
            if (auto item = itemFrom(*current, feedUrl)) items.push_back(std::move(*item));
            current.reset();
        }
    }
    // atEnd is also true after an error, so a loop cut short is told from a finished one only
    // here.
    if (reader.hasError())
        return std::unexpected(QStringLiteral("the feed is not well-formed XML (line %1: %2)")
                                   .arg(reader.lineNumber())
                                   .arg(reader.errorString()));
    return items;
}

std::optional<AppcastItem> newestItem(const std::vector<AppcastItem>& items) {
    const AppcastItem* newest = nullptr;
    for (const AppcastItem& item : items) {
        // Only a strictly greater version replaces the pick, so among equal ones the first in the
        // feed stays.
        if (!newest || compareVersions(item.version.toStdString(), newest->version.toStdString()) > 0) newest = &item;
    }
    if (!newest) return std::nullopt;
    return *newest;
}

} // namespace vantora
