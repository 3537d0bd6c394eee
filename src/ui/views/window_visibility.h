#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qs {

// Tells a view when the window showing it becomes active and when it stops
// being active. A popup window counts as active while it is shown. Moving the
// host into another window forgets the old one silently; taking it out of its
// window reports hidden once. Child of the host; all on the GUI thread.
class WindowVisibility : public QObject {
    Q_OBJECT
public:
    WindowVisibility(QWidget *host, std::function<void()> shown, std::function<void()> hidden);

    // The window watched now, or null while the host is in none.
    QWidget *watchedWindow() const { return window_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rewatch();
    void watch(QWidget *window);
    static bool isPopup(const QWidget *window);

    QWidget *host_;
    std::function<void()> shown_;
    std::function<void()> hidden_;
    QPointer<QWidget> window_;
    // Bumped whenever the watched window changes, so a posted call for an old window is dropped.
    quint64 generation_ = 0;
};

} // namespace qs
