// The update feed reader on any answer: every item it keeps can be offered to the user.
#include "fuzz_check.h"
#include "shell/appcast.h"
#include "shell/update_url.h"
#include "shell/version_compare.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QUrl feed(QStringLiteral("https://updates.example.org/vantora/appcast.xml"));
    const auto items =
        vantora::parseAppcast(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), feed);
    if (!items) {
        FUZZ_CHECK(!items.error().isEmpty());
        return 0;
    }
    for (const vantora::AppcastItem& item : *items) {
        FUZZ_CHECK(!item.version.isEmpty() && item.version == item.version.trimmed());
        FUZZ_CHECK(vantora::isAllowedUpdateUrl(item.downloadPage));
    }
    // The newest item is one of them and no other is newer.
    const auto newest = vantora::newestItem(*items);
    FUZZ_CHECK(newest.has_value() == !items->empty());
    if (!newest) return 0;
    FUZZ_CHECK(std::ranges::find(*items, *newest) != items->end());
    for (const vantora::AppcastItem& item : *items)
        FUZZ_CHECK(vantora::compareVersions(item.version.toStdString(), newest->version.toStdString()) <= 0);
    return 0;
}
