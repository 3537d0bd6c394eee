/*
 * Holds the lectures and the account in memory and turns each change into a notification.
 * Whole-list changes pass through setLectures, while changes to one lecture pass through update,
 * which also saves it. A simulated run is a QTimer kept in timers_ under the lecture's id:
 * simulateProcessing starts it, every timeout calls advance, and stopTimer ends it. The list and
 * timers_ are not tied together, so advance looks the lecture up anew on every tick.
 */
#include "library/lecture_store.h"

#include "library/lecture_folders.h"
#include "library/sample_lectures.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qs {

LectureStore::LectureStore(std::optional<QList<Lecture>> lectures, const QDateTime &now, QObject *parent)
    : QObject(parent), lectures_(lectures ? std::move(*lectures) : sampleLectures(now)), account_(sampleAccount())
{
}

LectureStore::~LectureStore() = default;

std::unique_ptr<LectureStore> LectureStore::empty()
{
    return std::make_unique<LectureStore>(QList<Lecture>{}, QDateTime::currentDateTime());
}

std::unique_ptr<LectureStore> LectureStore::preview()
{
    return std::make_unique<LectureStore>(std::nullopt, QDateTime::currentDateTime());
}

// The qs:: is needed: without it the name would find this member and the call would recurse
// without end.
QList<Lecture> LectureStore::sampleLectures(const QDateTime &now) { return qs::sampleLectures(now); }

void LectureStore::setAccount(const Account &account)
{
    account_ = account;
    emit accountChanged();
}

void LectureStore::setLectures(QList<Lecture> lectures)
{
    lectures_ = std::move(lectures);
    emit lecturesChanged();
}

std::optional<Lecture> LectureStore::lecture(const QUuid &id) const
{
    for (const Lecture &l : lectures_)
        if (l.id == id)
            return l;
    return std::nullopt;
}

QList<LectureStore::LectureReel> LectureStore::allReels() const
{
    QList<LectureReel> pairs;
    for (const Lecture &l : lectures_)
        for (const Reel &r : l.reels)
            pairs.append(LectureReel{l, r});
    return pairs;
}

QList<Lecture> LectureStore::lecturesWithNotes() const
{
    QList<Lecture> list;
    for (const Lecture &l : lectures_)
        if (!l.sections.isEmpty())
            list.append(l);
    return list;
}

bool LectureStore::update(const QUuid &id, const std::function<void(Lecture &)> &change)
{
    const auto it = std::find_if(lectures_.begin(), lectures_.end(), [&](const Lecture &l) { return l.id == id; });
    if (it == lectures_.end())
        return true;
    const qsizetype index = it - lectures_.begin();
    change(lectures_[index]);
    emit lecturesChanged();
    return LectureFolders::save(lectures_.at(index));
}

bool LectureStore::setDecision(KeepDecision decision, const QUuid &reel, const QUuid &lecture)
{
    return update(lecture, [&](Lecture &l) {
        for (Reel &r : l.reels) {
            if (r.id == reel) {
                // Choosing kept for a reel that is already kept returns it to undecided, so a
                // repeated call undoes the first one.
                r.decision = r.decision == decision ? KeepDecision::undecided : decision;
                break;
            }
        }
    });
}

void LectureStore::showFolder(const QString &folder, const std::optional<QString> &recording)
{
    // Tested before root_ is assigned: later calls find a folder already set and leave the account
    // as it is.
    if (!root_)
        setAccount(Account::signedOut());
    root_ = folder;
    setLectures(LectureFolders::scan(folder, recording));
}

void LectureStore::stopTimer(const QUuid &id)
{
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    // This can run inside the timer's own timeout, by way of advance, so the timer is deleted
    // later from the event loop and not while its signal is being delivered.
    it->second->deleteLater();
    timers_.erase(it);
}

void LectureStore::cancelProcessing(const QUuid &id)
{
    stopTimer(id);
    QList<Lecture> kept = lectures_;
    kept.removeIf([&](const Lecture &l) { return l.id == id; });
    setLectures(std::move(kept));
}

void LectureStore::showSampleData()
{
    root_.reset();
    setAccount(sampleAccount());
    setLectures(sampleLectures(QDateTime::currentDateTime()));
}

QUuid LectureStore::addRecordedLecture(const QString &title, double duration)
{
    const QDateTime now = QDateTime::currentDateTime();
    const Lecture templ = sampleLectures(now).first();
    const double quarterMinutes = duration / 60.0 * 0.25;
    // A quarter of the class length: 3600 seconds give 15 minutes. Under one minute, or for a
    // non-finite duration, the result is 1; the cap at 1e9 keeps the cast within int.
    const int minutesLeft =
        std::isfinite(quarterMinutes) && quarterMinutes >= 1 ? static_cast<int>(std::min(quarterMinutes, 1e9)) : 1;
    Lecture lecture(QUuid::createUuid(), title.isEmpty() ? QStringLiteral("Untitled class") : title, now, duration,
                    LectureStatus::processing(ProcessingStep::transcribing, 0, minutesLeft), BoardTopic::recursion,
                    NotesMode::ai, CaptionScript::hinglish, templ.sections, templ.reels, templ.transcripts,
                    templ.fillerSavings, false, templ.notesPageCount, std::nullopt, std::nullopt, false);
    const QUuid id = lecture.id;
    QList<Lecture> list = lectures_;
    list.prepend(std::move(lecture));
    setLectures(std::move(list));
    simulateProcessing(id, simulationTick);
    return id;
}

void LectureStore::simulateProcessing(const QUuid &id, double tick)
{
    // Without this, a restart would overwrite the entry in timers_ and leave the old timer ticking
    // beside the new one.
    stopTimer(id);
    // The timer belongs to the store: when the store goes, its runs end with it.
    auto *timer = new QTimer(this);
    timer->setInterval(static_cast<int>(std::lround(std::clamp(tick, 0.001, 86400.0) * 1000)));
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id] {
        Q_ASSERT(QThread::currentThread() == thread());
        advance(id);
    });
    timers_[id] = timer;
    timer->start();
}

void LectureStore::retry(const QUuid &id)
{
    update(id, [](Lecture &l) { l.status = LectureStatus::processing(ProcessingStep::transcribing, 0, 6); });
    simulateProcessing(id, simulationTick);
}

void LectureStore::advance(const QUuid &id)
{
    const auto current = lecture(id);
    // A lecture that a rescan dropped, or that is no longer processing, ends its own run here on
    // the next tick.
    if (!current || !current->status.isProcessing()) {
        stopTimer(id);
        return;
    }
    const double progress = std::min(current->status.progress + 0.01, 1.0);
    if (progress >= 1.0) {
        update(id, [](Lecture &l) { l.status = LectureStatus::ready(); });
        stopTimer(id);
        // The run has left timers_ before the signal goes out, so a listener already sees
        // isSimulating as false.
        emit lectureProcessingFinished(id);
        return;
    }
    // From 0.42 the next progress is 0.43: step 1, since 0.43 * 4 is 1.72, and 6 minutes left,
    // since 5.7 is rounded up. The dereference below relies on 0 to 3 being raw values of
    // ProcessingStep.
    const int step = std::min(static_cast<int>(progress * 4), 3);
    const int minutesLeft = std::max(static_cast<int>(std::ceil((1.0 - progress) * 10)), 1);
    update(id, [&](Lecture &l) {
        l.status = LectureStatus::processing(*fromRaw<ProcessingStep>(step), progress, minutesLeft);
    });
}

} // namespace qs
