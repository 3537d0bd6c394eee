#pragma once

#include <QWidget>

namespace qs {

class AppModel;
class PermissionList;
class Scheduler;
class TextLabel;

// The second step: the three permissions recording needs; the quit-and-reopen
// note only with a recording engine. Continue never waits for them.
class PermissionsStep : public QWidget {
    Q_OBJECT
public:
    PermissionsStep(AppModel &model, Scheduler &scheduler, QWidget *parent = nullptr);
    PermissionList *list() const { return list_; }
    TextLabel *relaunchNote() const { return note_; } // none in sample mode

private:
    PermissionList *list_;
    TextLabel *note_ = nullptr;
};

} // namespace qs
