/*
 * Words each kind of failure as one sentence around its detail; `noResponse` carries none.
 */
#include "convex_error.h"

namespace vantora {

std::string ConvexError::errorDescription() const {
    switch (kind_) {
    case Kind::encoding: return "The request could not be encoded: " + detail_;
    case Kind::transfer: return "The request failed: " + detail_;
    case Kind::noResponse: return "No response from server.";
    case Kind::apiError: return "Server error: " + detail_;
    case Kind::decoding: return "The server's answer could not be read: " + detail_;
    }
    // Reached only if kind_ holds none of the listed values.
    return detail_;
}

} // namespace vantora
