#include "temp_home.h"

#include <gtest/gtest.h>

// Every test binary runs with file permissions enforced, also when CI runs as root, so that
// unreadable-folder cases test what a user would meet.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vantora::testing::dropPermissionOverrides();
    return RUN_ALL_TESTS();
}
