#pragma once

#include "platform/xcb.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <xcb/randr.h>

// An X server of the test's own, so that tests that move the pointer or press
// keys never see each other's input when they run in parallel. DISPLAY points
// at it for the test's lifetime.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten",
                                               "tcp", "-noreset", "-br", "+extension", "XInputExtension"});
        if (!server_.waitForStarted(5000))
            return;
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(5000))
            number += server_.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty())
            return;
        name_ = ":" + number;
        hadDisplay_ = qEnvironmentVariableIsSet("DISPLAY");
        oldDisplay_ = qgetenv("DISPLAY");
        qputenv("DISPLAY", name_);
    }
    ~PrivateDisplay()
    {
        if (!name_.isEmpty()) {
            if (hadDisplay_)
                qputenv("DISPLAY", oldDisplay_);
            else
                qunsetenv("DISPLAY");
        }
        server_.terminate();
        if (!server_.waitForFinished(3000)) {
            server_.kill();
            server_.waitForFinished(3000);
        }
    }
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    bool ok() const { return !name_.isEmpty(); }
    // Ends the server at once, as a crash would.
    void kill()
    {
        server_.kill();
        server_.waitForFinished(3000);
    }
    QByteArray error() { return server_.readAllStandardError(); }

private:
    QProcess server_;
    QByteArray name_;
    QByteArray oldDisplay_;
    bool hadDisplay_ = false;
};

// The RandR output that names the first monitor of display (empty: DISPLAY's),
// as "display:N"; empty when there is none.
inline QString firstDisplay(const QByteArray &display = {})
{
    const qs::xcb::Display d = qs::xcb::connect(display.isEmpty() ? nullptr : display.constData());
    xcb_connection_t *c = d.connection.get();
    qs::xcb::Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, d.screen->root, 1), nullptr));
    if (!monitors)
        return {};
    auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
    if (!it.rem || !xcb_randr_monitor_info_outputs_length(it.data))
        return {};
    return QStringLiteral("display:%1").arg(xcb_randr_monitor_info_outputs(it.data)[0]);
}
