#pragma once

#include "ui/kit/animator.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/toast.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace qs {

class AppModel;

// The app model's current toast over a host widget: a raised child kLift
// above the host's bottom, moving in from the bottom edge and fading (only
// fading under reduce motion), cleared from the model after kSeconds if it is
// still the current one. A toast raised while shows() is false is left to
// other hosts.
class ToastOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kLift = 24;
    static constexpr int kSeconds = 3;

    // The scheduler must outlive the overlay; shows: none means always.
    ToastOverlay(QWidget *host, AppModel &model, Scheduler &scheduler, std::function<bool()> shows = {});

    Toast *toast() const { return toast_; }
    // Keeps the toast above children added later.
    void raise();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void show();
    void place();

    QWidget *host_;
    AppModel &model_;
    Scheduler &scheduler_;
    std::function<bool()> shows_;
    QPointer<Toast> toast_;
    QPointer<Toast> leaving_; // the toast moving out
    Animator motion_;         // 1: the toast in place, 0: out at the bottom edge
    std::optional<QUuid> toastID_;
    Scheduler::TaskId toastTask_ = 0;
};

} // namespace qs
