/*
 * Checks the rule that https may go to any host while plain http is limited to names and addresses
 * of this machine; other schemes are refused even for loopback.
 */
#include "platform/loopback_host.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

TEST(LoopbackHost, PlainHttpOnlyToThisMachineAndHttpsAnywhere) {
    struct Case {
        const char* scheme;
        const char* host;
        bool allowed;
    } cases[] = {
        {"https", "backend.example.com", true},
        {"HTTPS", "backend.example.com", true},
        {"http", "backend.example.com", false},
        {"http", "localhost", true},
        {"HTTP", "LocalHost", true},
        {"http", "localhost.example.com", false},
        {"http", "127.0.0.1", true},
        {"http", "127.255.3.4", true},
        {"http", "128.0.0.1", false},
        {"http", "::1", true},
        {"http", "[::1]", true},
        {"http", "[::2]", false},
        {"http", "::ffff:127.0.0.1", true},
        {"http", "[::ffff:10.0.0.1]", false},
        {"http", "[127.0.0.1]", false},
        {"http", "", false},
        {"ftp", "127.0.0.1", false},
        {"file", "localhost", false},
        {"", "localhost", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSecureOrLoopback(c.scheme, c.host), c.allowed) << c.scheme << "://" << c.host;
}

} // namespace
} // namespace vantora
