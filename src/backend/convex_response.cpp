#include "convex_response.h"

namespace vantora {

std::string jsonErrorText(const nlohmann::json::exception& error) {
    const std::string_view text = error.what();
    const auto prefixEnd = text.starts_with("[json.exception.") ? text.find("] ") : std::string_view::npos;
    return std::string(prefixEnd == std::string_view::npos ? text : text.substr(prefixEnd + 2));
}

} // namespace vantora
