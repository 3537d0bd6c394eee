#pragma once

#include "library/lecture.h"
#include "library/server_access.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace qs {

// The one observable holder of the lectures every screen shows, newest first,
// and of the signed-in account; also the sample library with its simulated
// processing. Lives on the GUI thread; every member is used there only.
class LectureStore : public QObject {
    Q_OBJECT

public:
    // The in-process notification name of a finished simulated run.
    static inline const QString processingFinishedName = QStringLiteral("QuillsteadLectureProcessingFinished");
    // The tick of every simulated run, in seconds.
    static constexpr double simulationTick = 0.08;

    // With no list, the sample lectures built for now. The account starts as the sample account.
    explicit LectureStore(std::optional<QList<Lecture>> lectures = std::nullopt,
                          const QDateTime &now = QDateTime::currentDateTime(), QObject *parent = nullptr);
    ~LectureStore() override;

    // A new store on every call: no lectures, or the sample lectures.
    static std::unique_ptr<LectureStore> empty();
    static std::unique_ptr<LectureStore> preview();
    static QList<Lecture> sampleLectures(const QDateTime &now);

    const QList<Lecture> &lectures() const { return lectures_; }
    const Account &account() const { return account_; }
    void setAccount(const Account &account);
    // The library folder the list shows; none at creation and for the sample library.
    const std::optional<QString> &root() const { return root_; }

    std::optional<Lecture> lecture(const QUuid &id) const;
    struct LectureReel {
        Lecture lecture;
        Reel reel;
    };
    QList<LectureReel> allReels() const;
    QList<Lecture> lecturesWithNotes() const;

    // Changes the first lecture with the id in place (one notification), then writes
    // it back to its folder. An unknown id changes, notifies and writes nothing.
    // False only when the write-back failed; the in-memory change stays either way.
    bool update(const QUuid &id, const std::function<void(Lecture &)> &change);
    // Sets a reel's decision, or undecided when it already has that decision.
    bool setDecision(KeepDecision decision, const QUuid &reel, const QUuid &lecture);

    // Rescans the library folder, leaving out the folder being recorded. The first
    // scan after creation or the sample library signs the account out.
    void showFolder(const QString &folder, const std::optional<QString> &recording = std::nullopt);

    // Stops the lecture's simulated run and removes every lecture with the id (one notification).
    void cancelProcessing(const QUuid &id);
    void remove(const QUuid &id) { cancelProcessing(id); }

    // The sample library.
    void showSampleData();
    QUuid addRecordedLecture(const QString &title, double duration);
    // Starts or restarts the simulated run of a lecture, one step per tick (seconds).
    void simulateProcessing(const QUuid &id, double tick);
    void retry(const QUuid &id);
    // One step of a simulated run: 0.01 more progress, ready at 1.
    void advance(const QUuid &id);

    bool isSimulating(const QUuid &id) const { return timers_.count(id) > 0; }
    int simulationCount() const { return static_cast<int>(timers_.size()); }

signals:
    void lecturesChanged();
    void accountChanged();
    // A simulated run reached ready.
    void lectureProcessingFinished(const QUuid &id);

private:
    void setLectures(QList<Lecture> lectures);
    void stopTimer(const QUuid &id);

    QList<Lecture> lectures_;
    Account account_;
    std::map<QUuid, QTimer *> timers_;
    std::optional<QString> root_;
};

} // namespace qs
