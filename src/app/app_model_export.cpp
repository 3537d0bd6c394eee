/*
 * Saves a class's notes, reels and video as files. exportAll, exportVideo and exportKeptReels
 * build a list of steps, each with a label, a target path and a function; start accepts the list
 * if no other export is under way, and runExport carries the steps out one by one on a worker.
 * exportJob_ is both the state shown and the busy mark, exportTask_ is the handle for cancelling,
 * and exportSerial_ tells the reports of one export from those of another. Steps hold copies of
 * what they need, so later changes to settings or to the class don't reach a running export.
 */
#include "app/app_model.h"

#include "app/jobs_worker.h"

#include <QCoroFuture>
#include "library/lecture_folders.h"
#include "platform/atomic_file.h"
#include "platform/qs_error.h"
#include "reels/video_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTextBoundaryFinder>

namespace qs {
namespace {

constexpr qsizetype mostNameCharacters = 80;
// Linux allows 255 bytes per name; this leaves room for a number and ".mp4".
constexpr qsizetype mostNameBytes = 200;

// The text cut after `count` user-perceived characters, and no later than the
// last grapheme boundary within `bytes` UTF-8 bytes.
QString cutAtGraphemes(const QString &text, qsizetype count, qsizetype bytes)
{
    // Cutting only at grapheme boundaries keeps an emoji or a letter with its accents whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype seen = 0;
    qsizetype used = 0;
    qsizetype previous = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1 && seen < count; next = finder.toNextBoundary()) {
        // Each grapheme is measured in UTF-8, as the limit counts bytes. With characters of 3
        // bytes, 66 make 198 and fit; the 67th would make 201, so the name ends after 66 although
        // 80 are allowed.
        used += QStringView(text).mid(previous, next - previous).toUtf8().size();
        if (used > bytes)
            break;
        // Moves only once the grapheme is known to fit, so leaving the loop early keeps the last
        // good cut.
        end = next;
        previous = next;
        ++seen;
    }
    return text.left(end);
}

// Rethrows the stored exception to learn its type. QsError is tried first so that its message is
// preferred to what().
QString userText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QsError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("The export couldn't be finished.");
}

// The same folder and name with the extension "srt".
QString subtitlesPath(const QString &video)
{
    // completeBaseName() drops only the last extension, so "Week 1.2.mp4" becomes "Week 1.2.srt".
    const QFileInfo info(video);
    return QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".srt"));
}

} // namespace

// Turns a title into a name without path separators or control characters, cut to length and never
// empty. "Intro: A/B." gives "Intro  A B", with two spaces where the colon was, and ".." gives
// "Class".
QString AppModel::fileName(const QString &title)
{
    QString joined;
    joined.reserve(title.size());
    for (const QChar c : title) {
        const bool separator = c == u'/' || c == u':' || c == u'\\' || c.category() == QChar::Other_Control;
        joined += separator ? QChar(u' ') : c;
    }
    qsizetype first = 0;
    qsizetype last = joined.size();
    const auto trimmed = [](QChar c) { return c == u' ' || c == u'.'; };
    // Dots go from the front as well as spaces, since a leading dot hides a file on Linux.
    while (first < last && trimmed(joined[first]))
        ++first;
    while (last > first && trimmed(joined[last - 1]))
        --last;
    const QString name = cutAtGraphemes(joined.mid(first, last - first), mostNameCharacters, mostNameBytes);
    return name.isEmpty() ? QStringLiteral("Class") : name;
}

// Empty for a class without a folder or without readable metadata; the callers then build no step
// from it.
std::optional<ClassMaterial> AppModel::material(const Lecture &lecture) const
{
    if (!lecture.folder)
        return std::nullopt;
    const auto meta = LectureFolders::meta(*lecture.folder);
    if (!meta)
        return std::nullopt;
    return ClassMaterial(*lecture.folder, *meta);
}

// Copies the current settings when the step is built. Reels take only the caption size from them,
// in reelPlan.
ClassMaterial::FullOptions AppModel::fullOptions(const Lecture &lecture) const
{
    ClassMaterial::FullOptions options;
    options.cutFillers = cutFillers_;
    options.speed = speedUpFactor_;
    options.burnInCaptions = burnInCaptions_;
    options.captionScale = captionSize_;
    options.script = lecture.script;
    return options;
}

std::optional<RenderPlan> AppModel::reelPlan(const Reel &reel, const Lecture &lecture,
                                             const ClassMaterial &material) const
{
    // A reel without an end, or with one that isn't after its start, has no plan: from 12 to 12
    // there is nothing to cut.
    if (!reel.end || !(*reel.end > reel.start))
        return std::nullopt;
    return material.reel(TimeRange{reel.start, *reel.end}, reel.title, lecture.script, captionSize_);
}

QList<AppModel::ExportStep> AppModel::reelSteps(const QList<Reel> &reels, const Lecture &lecture,
                                                const QString &folder) const
{
    const auto source = material(lecture);
    if (!source)
        return {};
    QList<ExportStep> steps;
    for (qsizetype i = 0; i < reels.size(); ++i) {
        const auto plan = reelPlan(reels[i], lecture, *source);
        if (!plan)
            continue; // keeps its number: the others do not move
        // The two-digit number keeps the files in order and apart even when titles are equal: the
        // first reel "Limits" becomes "01 Limits.mp4". If the second has no plan, the third is
        // still "03".
        const QString name = QStringLiteral("%1 ").arg(i + 1, 2, 10, QChar(u'0')) + fileName(reels[i].title)
            + QStringLiteral(".mp4");
        // The function holds the movie path and plan by value because it runs on a worker after
        // this method has returned.
        steps.append(ExportStep{
            QStringLiteral("Saving reel %1 of %2").arg(i + 1).arg(reels.size()),
            QDir(folder).filePath(name),
            [movie = source->movie, plan = *plan](const QString &target, const FractionProgress &progress,
                                                  const CancelToken &cancel) {
                VideoRenderer::exportVideo(movie, plan, target, progress, cancel);
            }});
    }
    return steps;
}

std::optional<AppModel::ExportStep> AppModel::videoStep(const Lecture &lecture, const QString &file) const
{
    const auto source = material(lecture);
    if (!source)
        return std::nullopt;
    const ClassMaterial::FullOptions options = fullOptions(lecture);
    // Video and subtitles come from one plan: the captions are laid out on the timeline that the
    // video is rendered with.
    const RenderPlan plan = source->full(options);
    const QString subtitles = source->subtitles(options.script, plan.timeline);
    return ExportStep{QStringLiteral("Saving the class video"), file,
                      [movie = source->movie, plan, subtitles](const QString &target, const FractionProgress &progress,
                                                               const CancelToken &cancel) {
                          VideoRenderer::exportVideo(movie, plan, target, progress, cancel);
                          // Comes after the video, so a render that throws leaves no new
                          // subtitles. Without any text no .srt file is written.
                          if (!subtitles.isEmpty())
                              writeFileAtomically(subtitlesPath(target), subtitles.toUtf8());
                      }};
}

// Collects everything in a folder named after the class inside the chosen one: notes first, then
// reels, then the full video. Parts that don't exist add no step.
void AppModel::exportAll(const Lecture &lecture, const QString &folder)
{
    if (!lecture.folder)
        return;
    const QString target = QDir(folder).filePath(fileName(lecture.title));
    QList<ExportStep> steps;
    const QString notes = QDir(*lecture.folder).filePath(NotesDocument::pdfName);
    if (QFileInfo(notes).isFile()) {
        steps.append(ExportStep{
            QStringLiteral("Copying notes"), QDir(target).filePath(QStringLiteral("Notes.pdf")),
            [notes](const QString &to, const FractionProgress &, const CancelToken &) {
                // Written beside the target and renamed over it: an earlier copy
                // stays until the new one is whole, and a folder is never replaced.
                QByteArray data;
                // Read when the step runs, not when the list is built; a PDF that has vanished by
                // then ends the export with this error.
                if (!readWholeFile(notes, data))
                    throw FileError(QStringLiteral("“%1” couldn't be read.").arg(NotesDocument::pdfName));
                writeFileAtomically(to, data);
            }});
    }
    // If no reel is marked as kept, those not discarded are taken: of four undecided reels with
    // one then discarded, three are saved.
    QList<Reel> reels = lecture.keptReels();
    if (reels.isEmpty())
        for (const Reel &reel : lecture.reels)
            if (reel.decision != KeepDecision::discarded)
                reels.append(reel);
    steps += reelSteps(reels, lecture, target);
    if (auto video = videoStep(lecture, QDir(target).filePath(QStringLiteral("Full class.mp4"))))
        steps.append(std::move(*video));
    start(std::move(steps), lecture.id, QStringLiteral("Saved everything from this class."));
}

void AppModel::exportVideo(const Lecture &lecture, const QString &file)
{
    auto step = videoStep(lecture, file);
    if (!step)
        return;
    start({std::move(*step)}, lecture.id, QStringLiteral("Saved the video and its subtitles."));
}

void AppModel::exportKeptReels(const Lecture &lecture)
{
    if (!lecture.folder)
        return;
    QList<ExportStep> steps =
        reelSteps(lecture.keptReels(), lecture, QDir(*lecture.folder).filePath(ReelsDocument::folderName));
    // Counts steps, not kept reels: three kept reels of which one has no end give "Saved 2 reels."
    // With no steps the text goes unused, as start stops first.
    const QString done = steps.size() == 1 ? QStringLiteral("Saved 1 reel.")
                                           : QStringLiteral("Saved %1 reels.").arg(steps.size());
    start(std::move(steps), lecture.id, done);
}

// Only asks the task to stop; runExport clears the export's state when it ends.
void AppModel::cancelExport()
{
    if (exportTask_)
        exportTask_->cancel();
}

void AppModel::start(QList<ExportStep> steps, const QUuid &lecture, const QString &done)
{
    if (exportJob_) {
        show(exportRunningText, ToastKind::info);
        return;
    }
    if (steps.isEmpty()) {
        show(nothingToExportText, ToastKind::info);
        return;
    }
    // Set before the task starts, because a task may end before start() returns. Set afterwards,
    // the job would stay and block later exports.
    setExportJob(ExportJob{lecture, steps.first().label, 0});
    const quint64 serial = ++exportSerial_;
    auto task = TaskHandle::start([this, steps = std::move(steps), done, serial](TaskHandle &handle) {
        return runExport(handle, steps, done, serial);
    });
    // A task that has already ended has done its clearing up, so storing it would leave a dead
    // handle behind.
    if (!task->isFinished())
        exportTask_ = task;
}

// Runs the steps in order; the first failure or cancellation ends the export. The arguments are
// taken by value to live in the coroutine's frame.
QCoro::Task<void> AppModel::runExport(TaskHandle &task, QList<ExportStep> steps, QString done, quint64 serial)
{
    QPointer<AppModel> self(this);
    const qsizetype n = steps.size();
    bool finished = false;
    std::exception_ptr failure;
    try {
        for (qsizetype i = 0; i < n; ++i) {
            if (exportJob_) {
                ExportJob job = *exportJob_;
                job.label = steps[i].label;
                setExportJob(job);
            }
            // Reports are tagged with this export: a late one never moves another export's bar.
            const FractionProgress progress = [self, serial, i, n](double f) {
                // The report is queued to the application object's thread, and the model is
                // examined only there. Since the application, not the model, is the receiver, the
                // call can arrive after the model's end, hence the test of self.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, serial, i, n, f] {
                        if (!self || self->exportSerial_ != serial || !self->exportJob_)
                            return;
                        ExportJob job = *self->exportJob_;
                        // Each step gets an equal share of the bar: halfway through the second of
                        // four, (1 + 0.5) / 4 = 0.375.
                        job.progress = (double(i) + f) / double(n);
                        self->setExportJob(job);
                    },
                    Qt::QueuedConnection);
            };
            auto future = startOnWorker([run = steps[i].run, url = steps[i].url, progress, cancel = task.token()] {
                const QString parent = QFileInfo(url).path();
                if (!QDir().mkpath(parent))
                    throw FileError(
                        QStringLiteral("The folder “%1” couldn't be created.").arg(QFileInfo(parent).fileName()));
                run(url, progress, cancel);
            });
            auto outcome = co_await future;
            outcome.take();
            if (!self)
                co_return;
            // A step may finish although a cancel came meanwhile; this keeps the next one from
            // starting.
            task.token().throwIfCancelled();
        }
        finished = true;
    } catch (const Cancelled &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Asked again for a cancel that came after the last step's check. A cancelled export shows no
    // toast, and files from finished steps stay.
    if (finished && !task.isCancelled()) {
        show(done, ToastKind::success);
        if (revealFiles) {
            QStringList urls;
            for (const ExportStep &step : steps)
                urls << step.url;
            revealFiles(urls);
        }
    } else if (failure && !task.isCancelled()) {
        show(userText(failure), ToastKind::error);
    }
    // Done after success, failure and cancellation alike, since start refuses new exports while a
    // job is set.
    setExportJob(std::nullopt);
    // Compared by address so that a task drops only its own handle.
    if (exportTask_.get() == &task)
        exportTask_.reset();
}

// Cancels the running job and export without waiting for them; their coroutines notice through
// their QPointer if the model is gone.
AppModel::WorkStop::~WorkStop()
{
    if (model->runningJob_)
        model->runningJob_->second->cancel();
    if (model->exportTask_)
        model->exportTask_->cancel();
}

} // namespace qs
