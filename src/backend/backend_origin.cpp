/*
 * Reduces an address to a bare origin by letting libcurl parse it and rebuilding the text from
 * scheme, host and port alone. The checks read the parsed parts, never the raw text, and the first
 * that fails picks the refusal.
 */
#include "backend_origin.h"

#include "platform/loopback_host.h"

#include <curl/curl.h>
#include <memory>
#include <optional>

namespace vantora {
namespace {

struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed address, or nothing when the address lacks it.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    // Curl allocates the text only on success, and it must go back through curl_free, hence the
    // copy.
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
    std::string copy(text);
    curl_free(text);
    return copy;
}

} // namespace

std::expected<std::string, std::string> backendOrigin(std::string_view address) {
    const std::unique_ptr<CURLU, UrlCleanup> url(curl_url());
    if (!url) return std::unexpected("it could not be read");
    // Parsed with curl's own rules, so that the origin accepted here is the one curl reaches.
    if (curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK)
        return std::unexpected("it is not a valid address");

    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::unexpected("it is not a valid address");
    if (!isSecureOrLoopback(*scheme, *host))
        return std::unexpected(*scheme == "http" ? "plain http is accepted only for a loopback host"
                                                 : "it must be an https address");
    if (urlPart(url.get(), CURLUPART_USER) || urlPart(url.get(), CURLUPART_PASSWORD) ||
        urlPart(url.get(), CURLUPART_OPTIONS))
        return std::unexpected("it must not contain user information");
    if (urlPart(url.get(), CURLUPART_PATH).value_or("/") != "/" || urlPart(url.get(), CURLUPART_QUERY) ||
        urlPart(url.get(), CURLUPART_FRAGMENT))
        return std::unexpected("it must be an origin, without path, query or fragment");

    const auto port = urlPart(url.get(), CURLUPART_PORT);
    return *scheme + "://" + *host + (port ? ":" + *port : "");
}

} // namespace vantora
