#pragma once

#include "capture/capture_permissions.h"
#include "ui/kit/permission_row.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/scheduler.h"

#include <QWidget>

#include <vector>

namespace qs {

class AppModel;

struct PermissionListTexts {
    static inline const QString screenTitle = QStringLiteral("Screen Recording");
    static inline const QString screenReason =
        QStringLiteral("So Quillstead can record your board, slides or any app you teach in.");
    static inline const QString micTitle = QStringLiteral("Microphone");
    static inline const QString micReason = QStringLiteral("So your voice becomes captions, notes and reels.");
    static inline const QString inputTitle = QStringLiteral("Input Monitoring");
    static inline const QString inputReason = QStringLiteral(
        "So Quillstead can follow your pen and zoom where you write. It never records which keys you press.");
    static inline const QString allow = QStringLiteral("Allow");
    static inline const QString openSettings = QStringLiteral("Open Settings");
    static inline const QString missingHeadline = QStringLiteral("Quillstead can't see your screen yet");
    static inline const QString missingExplanation =
        QStringLiteral("Your system needs your OK before any app can record the screen. Turn on Quillstead in "
                       "Settings, then come back here.");
    static inline const QString missingNote =
        QStringLiteral("After you turn it on, your system may ask you to quit and reopen Quillstead.");
};

// One row of the permission list as presented.
struct PermissionRowState {
    CapturePermission permission;
    QString title;
    QString reason;
    Symbol symbol;
    PermissionRow::Status status;
    QString actionTitle;
    bool operator==(const PermissionRowState &) const = default;
};

namespace PermissionListPresenter {
PermissionRow::Status status(PermissionState state);
// Screen recording, microphone and input monitoring, in that order.
std::vector<PermissionRowState> rows(const AppModel &model);
} // namespace PermissionListPresenter

// The three permissions recording needs as permission rows, spaced 12 apart.
// While shown it reads the permission states again every second.
class PermissionList : public QWidget {
    Q_OBJECT
public:
    static constexpr int refreshInterval = 1000; // ms

    PermissionList(AppModel &model, Scheduler &scheduler, QWidget *parent = nullptr);

    PermissionRow *row(int index) const { return rows_[size_t(index)]; }
    RefreshGate *gate() const { return gate_; }
    bool isRefreshing() const { return loop_ != 0; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void stopLoop();

    AppModel &model_;
    Scheduler &scheduler_;
    std::vector<PermissionRow *> rows_;
    RefreshGate *gate_;
    Presented<std::vector<PermissionRowState>> presented_;
    Scheduler::TaskId loop_ = 0;
};

// The full screen shown while screen recording is not allowed: icon,
// headline, explanation, the permission list and a note, centred.
class PermissionMissingView : public QWidget {
    Q_OBJECT
public:
    PermissionMissingView(AppModel &model, Scheduler &scheduler, QWidget *parent = nullptr);
    PermissionList *list() const { return list_; }

private:
    PermissionList *list_;
};

} // namespace qs
