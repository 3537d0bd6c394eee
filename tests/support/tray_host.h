#pragma once

#include <QProcess>

namespace qstest {

// trayer docked at the top right of the display, for as long as the value lives.
class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

    // Started, and the display has a tray (waits up to 5 s for both).
    bool running();

private:
    QProcess process_;
};

} // namespace qstest
