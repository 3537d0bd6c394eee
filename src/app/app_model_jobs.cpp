#include "app/app_model.h"

namespace qs {

// Placeholder queue: jobs are recorded as waiting and never run.
void AppModel::enqueue(TranscriptionJob::Kind kind, const QUuid &lecture)
{
    auto it = jobs_.find(lecture);
    if (it != jobs_.end() && it->second.isActive())
        return;
    JobMap next = jobs_;
    next[lecture] = TranscriptionJob{kind, TranscriptionJob::State::waiting()};
    setJobs(next);
    jobQueue_.append(lecture);
    startNextJob();
}

void AppModel::startNextJob() {}

bool AppModel::redrawNotesPDF(const QUuid &)
{
    return false;
}

} // namespace qs
