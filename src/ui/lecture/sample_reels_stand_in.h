#pragma once

#include <QString>
#include <QWidget>

namespace qs {

class AppModel;
class LectureStore;
class Scheduler;

// The sample reels tab's place in the sample class screen until the tab itself is built.
class ReelsTabStandIn : public QWidget {
    Q_OBJECT

public:
    ReelsTabStandIn(AppModel &model, LectureStore &store, Scheduler &scheduler, const QString &lectureId,
         QWidget *parent = nullptr);
};

} // namespace qs
