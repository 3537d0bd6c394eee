/*
 * Runs the trayer program as a child process so that tests find a system tray: the constructor
 * launches it without waiting, running() does the waiting, and the destructor ends it.
 */
#include "support/tray_host.h"

#include <QSystemTrayIcon>
#include <QTest>

namespace qstest {

TrayHost::TrayHost()
{
    process_.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                                              "120", "--height", "32", "--SetDockType", "true"});
}

TrayHost::~TrayHost()
{
    // Asks for a normal exit and kills after 3 s; the last wait lets the child be gone before
    // process_ is destroyed.
    process_.terminate();
    if (!process_.waitForFinished(3000))
        process_.kill();
    process_.waitForFinished(3000);
}

bool TrayHost::running()
{
    return process_.waitForStarted(5000)
        && QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000);
}

} // namespace qstest
