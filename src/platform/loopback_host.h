#pragma once

#include <string_view>

namespace vantora {

// Whether `host` names this machine: "localhost" (any case), an IPv4 address in 127.0.0.0/8,
// "::1" or an IPv4-mapped loopback address, each IPv6 form bare or in brackets as in an address.
bool isLoopbackHost(std::string_view host);

// Whether an address with this scheme and host may be reached: https anywhere, plain http only
// on this machine (tests and local back ends serve from there), nothing else. The scheme is
// compared without case.
bool isSecureOrLoopback(std::string_view scheme, std::string_view host);

} // namespace vantora
