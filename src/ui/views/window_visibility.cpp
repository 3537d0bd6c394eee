/*
 * Filters the events of a host and of the window around it to report when that window becomes
 * active or stops being so. Host events go to rewatch(), which swaps the watched window when it
 * has changed; window events go straight to the callbacks.
 */
#include "ui/views/window_visibility.h"

#include <QEvent>
#include <QMetaObject>

namespace qs {

WindowVisibility::WindowVisibility(QWidget *host, std::function<void()> shown, std::function<void()> hidden)
    : QObject(host), host_(host), shown_(std::move(shown)), hidden_(std::move(hidden))
{
    host_->installEventFilter(this);
    // A widget without a parent is its own window(), which does not count as being in one here.
    if (host_->parentWidget())
        watch(host_->window());
}

bool WindowVisibility::isPopup(const QWidget *window) { return window->windowType() == Qt::Popup; }

void WindowVisibility::watch(QWidget *window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    ++generation_;
    if (!window_)
        return;
    window_->installEventFilter(this);
    const bool active = isPopup(window_) ? window_->isVisible() : window_->isActiveWindow();
    if (!active)
        return;
    // After the current event, as a window that is already active sends no activation.
    const quint64 generation = generation_;
    QPointer<WindowVisibility> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
            // Stale if the host moved meanwhile: a call posted at generation 3 does nothing once
            // watch() has made it 4.
            if (self && self->generation_ == generation && self->window_ && self->shown_)
                self->shown_();
        },
        Qt::QueuedConnection);
}

void WindowVisibility::rewatch()
{
    QWidget *window = host_->parentWidget() ? host_->window() : nullptr;
    if (window == window_)
        return;
    // Worked out before watch() replaces window_; a move from one window to another gives false.
    const bool leaves = window_ && !window;
    watch(window);
    if (leaves && hidden_)
        hidden_();
}

bool WindowVisibility::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
        case QEvent::Hide:
            rewatch();
            break;
        default:
            break;
        }
    } else if (watched == window_) {
        const bool popup = isPopup(window_);
        const QEvent::Type opens = popup ? QEvent::Show : QEvent::WindowActivate;
        const QEvent::Type closes = popup ? QEvent::Hide : QEvent::WindowDeactivate;
        if (event->type() == opens && shown_)
            shown_();
        else if (event->type() == closes && hidden_)
            hidden_();
    }
    // The events are only observed, so they still reach their widget.
    return QObject::eventFilter(watched, event);
}

} // namespace qs
