/*
 * Keeps at most one live window per identifier and follows it from creation to deletion. open()
 * calls the factory stored by define() and watches the new window through an event filter. When a
 * close event arrives, the filter moves the window from windows_ to closing_, where it waits for
 * Qt's deferred delete, and emits closed().
 */
#include "shell/window_manager.h"

#include <QCloseEvent>

namespace qs {

WindowManager::WindowManager(QObject *parent) : QObject(parent) {}

WindowManager::~WindowManager()
{
    for (const QPointer<QWidget> &window : std::as_const(windows_))
        if (window) {
            window->removeEventFilter(this);
            delete window.data();
        }
    for (const QPointer<QWidget> &window : std::as_const(closing_))
        delete window.data();
}

void WindowManager::define(const QString &id, Factory factory)
{
    factories_.insert(id, std::move(factory));
}

QWidget *WindowManager::window(const QString &id) const
{
    const auto it = windows_.constFind(id);
    return it == windows_.constEnd() ? nullptr : it->data();
}

QStringList WindowManager::openIds() const
{
    QStringList ids;
    for (auto it = windows_.constBegin(); it != windows_.constEnd(); ++it)
        if (it->data())
            ids.append(it.key());
    ids.sort();
    return ids;
}

QWidget *WindowManager::open(const QString &id)
{
    if (QWidget *existing = window(id)) {
        if (existing->isMinimized())
            existing->showNormal();
        existing->show();
        existing->raise();
        existing->activateWindow(); // the window manager may refuse the focus: best effort
        return existing;
    }
    const auto factory = factories_.constFind(id);
    if (factory == factories_.constEnd())
        return nullptr;
    QWidget *created = (*factory)();
    if (!created)
        return nullptr;
    created->setAttribute(Qt::WA_DeleteOnClose);
    created->installEventFilter(this);
    windows_.insert(id, created);
    // By the time destroyed() arrives the QPointer is null, so the entry goes; if the identifier
    // has been opened again, it holds a live window and stays.
    connect(created, &QObject::destroyed, this, [this, id] {
        if (windows_.value(id).isNull())
            windows_.remove(id);
    });
    emit opened(id, created);
    created->show();
    created->raise();
    created->activateWindow();
    return created;
}

void WindowManager::dismiss(const QString &id)
{
    QWidget *existing = window(id);
    if (!existing)
        return;
    // close() delivers its event before returning, so the filter finds this identifier here and
    // reports byUser as false.
    dismissing_ = id;
    existing->close();
    dismissing_.clear();
}

void WindowManager::dismissAll()
{
    // openIds() returns a copy, so windows_ may shrink during the loop.
    for (const QString &id : openIds())
        dismiss(id);
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && event->isAccepted()) {
        for (auto it = windows_.begin(); it != windows_.end(); ++it)
            if (it->data() == watched) {
                const QString id = it.key();
                const bool byUser = dismissing_ != id;
                // The entry goes before closed() is emitted, so a slot that calls open() gets a
                // new window.
                windows_.erase(it);
                closing_.removeIf([](const QPointer<QWidget> &window) { return window.isNull(); });
                closing_.append(static_cast<QWidget *>(watched));
                emit closed(id, byUser);
                break;
            }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qs
