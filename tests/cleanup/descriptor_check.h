#pragma once

#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace vantora::testing {

// A fixture home for cleanup tests that also fails the test when it ends with more or fewer
// descriptors open than it began with: every handle, walk and removal must give back what it
// opened, on failure paths too.
class DescriptorCheckedTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(openDescriptorCount(), descriptorsAtStart_) << "descriptor leak"; }

    TempHome home;

private:
    int descriptorsAtStart_ = openDescriptorCount();
};

} // namespace vantora::testing
