/*
 * Carries a signal from its handler through a pipe to the event loop, where a notifier empties the
 * pipe and quits the application.
 */
#include "termination_signals.h"

#include "platform/termination_signal_set.h"

#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace vantora {
namespace {

// The handler may only write to a descriptor; it wakes the event loop through this pipe.
volatile std::sig_atomic_t gWakeDescriptor = -1;

void onSignal(int) {
    // `write` may change errno, which the interrupted code may yet read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(gWakeDescriptor, &byte, 1);
    errno = savedErrno;
}

PipeEnds makePipe() {
    // Non-blocking, so a full pipe cannot hang the handler and `drain` stops once the pipe is
    // empty.
    PosixResult<PipeEnds> ends = openPipe(O_CLOEXEC | O_NONBLOCK);
    if (!ends) throw std::runtime_error("pipe2 failed: " + ends.error().description());
    return std::move(*ends);
}

} // namespace

TerminationSignals::TerminationSignals() : pipe_(makePipe()), notifier_(pipe_.read.get(), QSocketNotifier::Read) {
    // Set before the handlers are installed, as a signal may arrive at once.
    gWakeDescriptor = pipe_.write.get();
    connect(&notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kTerminationSignals) ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // Default actions come back before the descriptor is withdrawn, so a later signal does not
    // find -1.
    for (const int number : kTerminationSignals) std::signal(number, SIG_DFL);
    gWakeDescriptor = -1;
}

void TerminationSignals::drain() {
    std::array<char, 64> bytes{};
    while (::read(pipe_.read.get(), bytes.data(), bytes.size()) > 0) {
    }
    QCoreApplication::quit();
}

} // namespace vantora
