#pragma once

#include <QWidget>

namespace qs {

class AppModel;
class LectureStore;
class Scheduler;

// Holds the account tab's place until the account pane is in.
class AccountPanelStandIn : public QWidget {
    Q_OBJECT
public:
    AccountPanelStandIn(AppModel &model, LectureStore &store, Scheduler &scheduler, QWidget *parent = nullptr);
};

} // namespace qs
