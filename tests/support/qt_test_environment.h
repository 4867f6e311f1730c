#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace vantora::testing {

// Base of every Qt test here: the test fails when Qt or QML printed a warning while it ran.
class QtWarningsFree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The warnings, errors and fatal messages Qt printed since the last call.
QStringList takeQtWarnings();

// Runs the Qt event loop until `done` holds; false after `timeout` milliseconds of real time.
bool processEventsUntil(const std::function<bool()>& done, int timeout = 5000);

} // namespace vantora::testing
