#pragma once

#include <QWidget>

namespace qs {

class AppModel;
class LectureStore;
class Playback;
class Scheduler;

// Holds the transcript panel's place beside the video until the real panel
// lands: it shows the moment of the class the player is at.
class TranscriptPanelStandIn : public QWidget {
    Q_OBJECT
public:
    TranscriptPanelStandIn(AppModel &model, LectureStore &store, Scheduler &scheduler, QString lectureID,
                           Playback &playback, QWidget *parent = nullptr);
};

} // namespace qs
