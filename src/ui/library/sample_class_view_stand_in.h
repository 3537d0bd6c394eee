#pragma once

#include <QString>
#include <QWidget>

namespace qs {

class AppModel;
class LectureStore;
class Scheduler;

// Holds the place of a screen built elsewhere until it is plugged in.
class SampleClassViewStandIn : public QWidget {
    Q_OBJECT
public:
    SampleClassViewStandIn(AppModel &model, LectureStore &store, Scheduler &scheduler,
                          QString lectureID, QWidget *parent = nullptr);
    const QString &lectureID() const { return lectureID_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString lectureID_;
};

} // namespace qs
