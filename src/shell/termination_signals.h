#pragma once

#include <QObject>

class QSocketNotifier;

namespace qs {

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the GUI thread: the handler only
// writes a byte to a pipe that the event loop watches. One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override; // the default handlers come back

    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    void requested(int signal);

private:
    void drain();

    QSocketNotifier *notifier_ = nullptr;
};

} // namespace qs
