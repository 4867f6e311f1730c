#pragma once

#include "platform/owned_descriptor.h"

#include <QObject>
#include <QSocketNotifier>

namespace vantora {

// Turns the termination signals (kTerminationSignals) into an orderly quit of the application's
// event loop, so they end the program the way "Quit" does. One at a time. A handler and a
// self-pipe rather than a SignalWaiter: the signals stay unblocked, so neither the threads Qt
// starts nor the programs the tray opens (the browser) inherit a mask that blocks them.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    TerminationSignals();
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void drain();

    // The self-pipe.
    PipeEnds pipe_;
    QSocketNotifier notifier_;
};

} // namespace vantora
