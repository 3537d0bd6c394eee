#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace qs {

// The application's windows by identifier, each at most once: open() makes the
// window or brings it forward, dismiss() closes and deletes it.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *()>;

    explicit WindowManager(QObject *parent = nullptr);
    ~WindowManager() override;

    void define(const QString &id, Factory factory);
    QWidget *open(const QString &id);
    void dismiss(const QString &id);
    // Every open window closed, without asking.
    void dismissAll();
    QWidget *window(const QString &id) const;
    bool isOpen(const QString &id) const { return window(id) != nullptr; }
    QStringList openIds() const;

signals:
    void opened(const QString &id, QWidget *window);
    // The window went away, closed by the user or dismissed.
    void closed(const QString &id, bool byUser);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;

    QHash<QString, Factory> factories_;
    QHash<QString, QPointer<QWidget>> windows_;
    // Closed windows waiting for their deferred delete: their views hold the
    // app model, so none may outlive the manager.
    QList<QPointer<QWidget>> closing_;
    QString dismissing_;
};

} // namespace qs
