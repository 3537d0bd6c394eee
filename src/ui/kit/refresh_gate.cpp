/*
 * Turns repeated refresh requests into one queued call.
 */
#include "ui/kit/refresh_gate.h"

namespace qs {

RefreshGate::RefreshGate(QObject *owner, std::function<void()> refresh)
    : QObject(owner), refresh_(std::move(refresh))
{
}

void RefreshGate::request()
{
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(this, &RefreshGate::run, Qt::QueuedConnection);
}

void RefreshGate::flush() { run(); }

void RefreshGate::run()
{
    if (!pending_)
        return;
    // Cleared before the callback, so a request made during the refresh queues another run.
    pending_ = false;
    if (refresh_)
        refresh_();
}

} // namespace qs
