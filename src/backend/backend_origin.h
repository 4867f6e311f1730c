#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vantora {

// The backend base address as an origin: "https://host" or "https://host:port", one trailing
// slash dropped. Plain "http" is accepted only for a loopback host (127.0.0.0/8, ::1,
// "localhost"), for tests and local back ends. A path, query, fragment or user information
// is refused. A refusal is a readable reason that does not repeat the address, which might
// hold credentials.
std::expected<std::string, std::string> backendOrigin(std::string_view address);

} // namespace vantora
