/*
 * Judges a host by its text alone, with no name lookup, and rests the rule for plain http on that
 * answer.
 */
#include "loopback_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <strings.h>

namespace vantora {

bool isLoopbackHost(std::string_view host) {
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    const std::string text(bracketed ? host.substr(1, host.size() - 2) : host);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    if (bracketed) return false; // brackets hold only IPv6 addresses
    if (::strcasecmp(text.c_str(), "localhost") == 0) return true;
    in_addr v4{};
    return ::inet_pton(AF_INET, text.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

bool isSecureOrLoopback(std::string_view scheme, std::string_view host) {
    const std::string name(scheme);
    if (::strcasecmp(name.c_str(), "https") == 0) return true;
    return ::strcasecmp(name.c_str(), "http") == 0 && isLoopbackHost(host);
}

} // namespace vantora
