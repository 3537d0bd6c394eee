#pragma once

#include "app/app_types.h"
#include "ui/kit/animator.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/toast.h"
#include "ui/views/toast_overlay.h"
#include "ui/library/main_window_routing.h"
#include "ui/library/sidebar.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace qs {

class AppModel;
class LectureStore;

// The library window's content: the sign-in gate, or the sidebar beside the
// routed screen; the current toast over everything; delete confirmations.
class MainWindowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToastLift = ToastOverlay::kLift;
    static constexpr int kToastSeconds = ToastOverlay::kSeconds;
    static inline const QString cancelText = QStringLiteral("Cancel");

    MainWindowView(AppModel &model, LectureStore &store, Scheduler &scheduler, QWidget *parent = nullptr);

    const RouteChoice &route() const { return route_; }
    // The screen right of the sidebar, or the gate; rebuilt only when the route changes.
    QWidget *content() const { return content_; }
    Sidebar *sidebar() const { return sidebar_; }
    Toast *toast() const { return toasts_->toast(); }
    QMessageBox *confirmation() const { return dialog_; }
    RefreshGate *gate() const { return gate_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QWidget *makeContent(const RouteChoice &route);
    void askToDelete();

    AppModel &model_;
    LectureStore &store_;
    Scheduler &scheduler_;
    RouteChoice route_;
    bool built_ = false;
    QHBoxLayout *row_;
    QPointer<QWidget> sidebarHost_;
    QPointer<Sidebar> sidebar_;
    QPointer<QWidget> content_;
    ToastOverlay *toasts_ = nullptr;
    QPointer<QMessageBox> dialog_;
    RefreshGate *gate_;
};

} // namespace qs
