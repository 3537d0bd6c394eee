/*
 * Keeps a child widget of the host in step with the model's current toast. A model change runs
 * show(), which drops or retires the old widget, starts the motion and books the timed clearing.
 * The timer touches only the model, and taking the widget away is left to show(). Motion steps and
 * host resizes run place(), which derives position and opacity from the one motion value that the
 * current and the leaving toast share.
 */
#include "ui/views/toast_overlay.h"

#include "app/app_model.h"
#include "design/motion.h"
#include "design/reduce_motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

Toast::Kind toastKind(ToastKind kind)
{
    switch (kind) {
    case ToastKind::info: return Toast::Kind::info;
    case ToastKind::success: return Toast::Kind::success;
    case ToastKind::error: return Toast::Kind::error;
    }
    return Toast::Kind::info;
}

} // namespace

ToastOverlay::ToastOverlay(QWidget *host, AppModel &model, Scheduler &scheduler, std::function<bool()> shows)
    : QObject(host), host_(host), model_(model), scheduler_(scheduler), shows_(std::move(shows))
{
    host_->installEventFilter(this);
    connect(&motion_, &Animator::valueChanged, this, &ToastOverlay::place);
    connect(&model_, &AppModel::toastChanged, this, &ToastOverlay::show);
    // Picks up a toast that was already in the model, since the signal tells only of later
    // changes.
    show();
}

void ToastOverlay::raise()
{
    if (toast_)
        toast_->raise();
}

bool ToastOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void ToastOverlay::show()
{
    const std::optional<ToastMessage> &message = model_.toast();
    const std::optional<QUuid> id = message ? std::optional(message->id) : std::nullopt;
    // Also true when there was no toast and still is none.
    if (id == toastID_)
        return;
    toastID_ = id;
    scheduler_.cancel(toastTask_);
    toastTask_ = 0;
    // The shown toast leaves (in the background of a newer one it goes at once).
    delete leaving_;
    if (toast_) {
        if (message) {
            delete toast_;
        } else {
            leaving_ = toast_.data();
            toast_ = nullptr;
            // The leaving toast is the context object, so this connection ends with it.
            connect(&motion_, &Animator::valueChanged, leaving_, [this](double) {
                if (leaving_ && motion_.value() <= 0)
                    leaving_->deleteLater();
            });
            motion_.animateTo(0, Motion::layout(reduceMotion()));
            // Does not wait for a later motion step when motion is frozen or already at 0.
            if (motionFrozen() || motion_.value() <= 0)
                delete leaving_;
        }
    }
    // The id is already recorded, so a toast turned down here is not picked up later when shows_()
    // becomes true.
    if (!message || (shows_ && !shows_()))
        return;
    toast_ = new Toast(message->text, toastKind(message->kind), std::nullopt, {}, host_);
    toast_->setGraphicsEffect(new QGraphicsOpacityEffect(toast_));
    // Starts below the edge, before the first show, wherever the last toast's motion stopped.
    motion_.setValue(0);
    place();
    toast_->show();
    toast_->raise();
    motion_.animateTo(1, Motion::layout(reduceMotion()));
    const QUuid shown = message->id;
    toastTask_ = scheduler_.after(this, kSeconds * 1000, [this, shown] {
        toastTask_ = 0;
        // A newer toast keeps its own time.
        if (model_.toast() && model_.toast()->id == shown)
            model_.setToast(std::nullopt);
    });
}

void ToastOverlay::place()
{
    for (QWidget *toast : {static_cast<QWidget *>(toast_.data()), static_cast<QWidget *>(leaving_.data())}) {
        if (!toast)
            continue;
        const int width = host_->width();
        const int height = host_->height();
        // Leaves 16 on each side: in a host 300 wide, a hint of 400 becomes 268, placed at x 16.
        const QSize size = toast->sizeHint().boundedTo(QSize(width - 32, toast->sizeHint().height()));
        const int rest = height - kLift - size.height();
        // Moves in from the bottom edge and fades; under reduce motion it only fades.
        const double shown = motion_.value();
        // With a host 600 high and a toast of 40, rest is 536. Motion 0 gives 600, just out of
        // sight, and 0.5 gives 568.
        const int y = reduceMotion() ? rest : int(std::round(rest + (1 - shown) * (height - rest)));
        toast->setGeometry((width - size.width()) / 2, y, size.width(), size.height());
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(toast->graphicsEffect()))
            effect->setOpacity(std::clamp(shown, 0.0, 1.0));
    }
}

} // namespace qs
