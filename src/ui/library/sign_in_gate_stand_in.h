#pragma once

#include <QString>
#include <QWidget>

namespace qs {

class AppModel;
class LectureStore;
class Scheduler;

// Holds the place of a screen built elsewhere until it is plugged in.
class SignInGateStandIn : public QWidget {
    Q_OBJECT
public:
    SignInGateStandIn(AppModel &model, Scheduler &scheduler, QWidget *parent = nullptr);
protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qs
