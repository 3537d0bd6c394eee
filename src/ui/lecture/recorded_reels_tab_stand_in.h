#pragma once

#include <QWidget>

namespace qs {

class AppModel;
class LectureStore;
class Scheduler;

// Holds the reels tab's place until the real tab lands.
class RecordedReelsTabStandIn : public QWidget {
    Q_OBJECT
public:
    RecordedReelsTabStandIn(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                            QWidget *parent = nullptr);
};

} // namespace qs
