#pragma once

#include <QWidget>

#include <functional>

namespace qs {

class AppModel;
class LectureStore;
class Scheduler;

// Holds the notes tab's place until the real tab lands; watch is the jump to
// a moment of the class, in source seconds.
class RecordedNotesTabStandIn : public QWidget {
    Q_OBJECT
public:
    RecordedNotesTabStandIn(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                            std::function<void(double)> watch, QWidget *parent = nullptr);
};

} // namespace qs
