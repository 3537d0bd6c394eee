#pragma once

#include <QString>
#include <QWidget>

namespace qs {

class AppModel;
class LectureStore;
class Scheduler;

// Holds the place of a screen built elsewhere until it is plugged in.
class SettingsViewStandIn : public QWidget {
    Q_OBJECT
public:
    SettingsViewStandIn(AppModel &model, LectureStore &store, Scheduler &scheduler,
                       bool embedded, QWidget *parent = nullptr);
protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qs
