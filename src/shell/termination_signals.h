#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <array>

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

    // The self-pipe: read end, write end.
    std::array<int, 2> pipe_;
    QSocketNotifier notifier_;
};

} // namespace vantora
