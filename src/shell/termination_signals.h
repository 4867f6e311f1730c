#pragma once

#include "platform/owned_descriptor.h"

#include <QObject>
#include <QSocketNotifier>

namespace vantora {

// Turns SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C, a closed terminal) into an orderly quit of
// the application's event loop, so they end the program the way "Quit" does. One at a time.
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
