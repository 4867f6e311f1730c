#include "qt_test_environment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <array>
#include <memory>
#include <mutex>

namespace vantora::testing {
namespace {

std::mutex warningsLock;
QStringList warnings;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString line = (context.file ? QString::fromUtf8(context.file) + ": " : QString()) + message;
    fprintf(stderr, "%s\n", qPrintable(line));
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // The off-screen platform's notes on what it cannot do (raise a window, grab the keyboard
    // for a menu) are about the test platform, not about our code.
    if (message.startsWith("This plugin does not support")) return;
    std::lock_guard hold(warningsLock);
    warnings.append(line);
}

// One application for the whole binary, off screen and software-rendered, so the tests need no
// display and grab the same pixels on every machine.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qInstallMessageHandler(recordMessage);
        application_ = std::make_unique<QApplication>(argc_, argv_.data());
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "vantora_tests";
    std::array<char*, 2> argv_{name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace

void QtWarningsFree::SetUp() {
    takeQtWarnings();
}

void QtWarningsFree::TearDown() {
    const QStringList printed = takeQtWarnings();
    EXPECT_TRUE(printed.isEmpty()) << "Qt warned:\n" << printed.join('\n').toStdString();
}

QStringList takeQtWarnings() {
    std::lock_guard hold(warningsLock);
    return std::exchange(warnings, {});
}

bool processEventsUntil(const std::function<bool()>& done, int timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace vantora::testing
