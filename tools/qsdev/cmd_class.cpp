// qsdev class: one class taught on an X display and run through the whole system.
#include "classroom/model_hub.h"
#include "classroom/scene.h"
#include "command.h"

#include "app/app_model.h"
#include "app/live_services.h"
#include "capture/capture_catalog.h"
#include "capture/recording_engine.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "transcription/whisper_models.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>
#include <map>

namespace {

using namespace qsdev;
using namespace classroom;
using qs::AppModel;

// The id that missingEnvironment() looks for and that the model later selects as its microphone.
const QString kMicrophone = QStringLiteral("qs_mic");
// Goes to the scene player together with the speech file, while the model records from
// kMicrophone.
const QString kMicrophoneFeed = QStringLiteral("qs_mic_in");
// Appears only in the text of the model stage. The model itself is chosen with
// qs::WhisperModel::small, so the two have to agree.
const QString kModel = QString::fromLatin1(qs::WhisperModels::kSmall);

// The files under some folders with their size and change time, to tell what a stage wrote.
class FileWatch {
public:
    // Takes a first listing at once, so files that were there before are reported only if they
    // change later.
    explicit FileWatch(QStringList roots) : roots_(std::move(roots)) { seen_ = listing(); }

    // The files that are new or changed since the last call, and takes the new listing.
    QStringList changed()
    {
        // A file counts as changed when its size or its time differs, so one rewritten at the same
        // length is still caught by its time. Deleted files drop out without a word.
        auto now = listing();
        QStringList paths;
        // The map is sorted by path, and so is the list that a stage prints.
        for (const auto &[path, stamp] : now) {
            const auto before = seen_.find(path);
            if (before == seen_.end() || before->second != stamp)
                paths << path;
        }
        seen_ = std::move(now);
        return paths;
    }

private:
    using Stamp = std::pair<qint64, qint64>; // size, change time in ms
    // Keyed by absolute path, so a file reached through two roots counts once. That happens by
    // default, when the Exports folder lies inside the library and both are watched.
    std::map<QString, Stamp> listing() const
    {
        std::map<QString, Stamp> files;
        for (const QString &root : roots_) {
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                files[info.absoluteFilePath()] = {info.size(), info.lastModified().toMSecsSinceEpoch()};
            }
        }
        return files;
    }

    QStringList roots_;
    std::map<QString, Stamp> seen_;
};

// Uses decimal units: 999 gives "999 B", 1500 gives "1.5 kB" and 2340000 gives "2.3 MB".
QString sizeText(qint64 bytes)
{
    if (bytes >= 1'000'000)
        return QStringLiteral("%1 MB").arg(bytes / 1e6, 0, 'f', 1);
    if (bytes >= 1000)
        return QStringLiteral("%1 kB").arg(bytes / 1e3, 0, 'f', 1);
    return QStringLiteral("%1 B").arg(bytes);
}

// Prints one stage: its name, what it says, the files it wrote and its time.
class Stages {
public:
    // Keeps a reference to the watch, which therefore has to outlive this object. The total time
    // runs from here, not from the first stage.
    Stages(QString base, FileWatch &watch) : base_(std::move(base)), watch_(watch) { total_.start(); }

    // Restarts the one stage clock and replaces the one name, so a stage has to be ended before
    // the next begins.
    void begin(const QString &name)
    {
        name_ = name;
        clock_.start();
        out() << "stage " << name << '\n' << Qt::flush;
    }

    // Flushed line by line, so progress shows while a long stage is still running.
    void say(const QString &line) { out() << "  " << line << '\n' << Qt::flush; }

    // Lists what changed since the previous end(), so files written between two stages are counted
    // to the later one. Calling it also resets the watch for the next stage.
    void end()
    {
        const QDir base(base_);
        for (const QString &path : watch_.changed())
            out() << "  wrote " << base.relativeFilePath(path) << " (" << sizeText(QFileInfo(path).size()) << ")\n";
        out() << "  " << name_ << " took " << QString::number(clock_.elapsed() / 1000.0, 'f', 1) << " s\n"
              << Qt::flush;
    }

    double totalSeconds() const { return total_.elapsed() / 1000.0; }

private:
    QString base_;
    FileWatch &watch_;
    QString name_;
    QElapsedTimer clock_;
    QElapsedTimer total_;
};

// Waits while still handling events, so windows go on being shown and painted, which a plain sleep
// would prevent.
void runEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The first display of the X screen, with its name.
qs::CaptureSourceInfo firstDisplay()
{
    // Takes the first entry that isn't a window, in the catalogue's own order; a list without a
    // display ends in the throw below.
    for (const qs::CaptureSourceInfo &source : qs::CaptureCatalog::sources(std::nullopt, 0))
        if (!source.isWindow)
            return source;
    throw qs::QsError(QStringLiteral("This X display has no screen to record."));
}

// Why the test environment is not there, empty when it is.
QString missingEnvironment()
{
    // Stops at the first thing that is missing, so the caller has a single reason to print.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("there is no X display");
    if (const QString program = missingProgram({"espeak-ng", "sox", "soxi", "paplay", "xdotool"}); !program.isEmpty())
        return QStringLiteral("%1 is not installed").arg(program);
    bool microphone = false;
    for (const qs::MicrophoneInfo &m : qs::CaptureCatalog::microphones())
        microphone = microphone || m.id == kMicrophone;
    if (!microphone)
        return QStringLiteral("the sound server has no virtual microphone “%1”").arg(kMicrophone);
    return {};
}

// Runs the event loop until done() holds or Ctrl-C; true when done() held.
bool runUntil(const std::function<bool()> &done, double seconds = 1e9)
{
    // Looks at done() before the clock, so the 0.3 s wait in followJobs returns at once when the
    // next job is already there.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000 || interruptToken().isCancelled())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QString stageText(const qs::TranscriptionStage &stage)
{
    using Kind = qs::TranscriptionStage::Kind;
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind added later. The return below it covers values outside the list.
    switch (stage.kind) {
    case Kind::downloading: return QStringLiteral("downloading the model");
    case Kind::loadingModel: return QStringLiteral("loading the model");
    case Kind::transcribing: return QStringLiteral("transcribing");
    case Kind::findingBoard: return QStringLiteral("finding the board moments");
    case Kind::writingNotes: return QStringLiteral("writing the notes");
    case Kind::cuttingReels: return QStringLiteral("cutting the reels");
    }
    return {};
}

QString jobName(qs::TranscriptionJob::Kind kind)
{
    using Kind = qs::TranscriptionJob::Kind;
    // These texts are compared as well as printed: followJobs looks for "reels" among them to tell
    // whether that job ran.
    switch (kind) {
    case Kind::transcript: return QStringLiteral("transcript");
    case Kind::english: return QStringLiteral("english");
    case Kind::notes: return QStringLiteral("notes");
    case Kind::reels: return QStringLiteral("reels");
    }
    return {};
}

// Records the board and the microphone through the app model, from the record
// button to the saved class, and answers the class as the library shows it.
qs::Lecture record(qs::AppModel &model, double seconds, ScenePlayer &scene, Stages &stages)
{
    using Phase = qs::RecordingPhase::Kind;
    // Builds the error but leaves the throw to the caller. It reads the title and message when
    // called, so it gives the failure of that moment.
    const auto failure = [&model] {
        return qs::QsError(model.failureTitle() + QStringLiteral(": ") + model.failureMessage());
    };
    model.startRecording();
    // The result isn't needed: after a start, a time-out or Ctrl-C alike, the test below looks at
    // whether a recording is active.
    runUntil([&] { return !model.phase().is(Phase::starting); }, 60);
    if (!model.isRecordingActive()) {
        // Tells a recording that failed, which has a title and a message, from one that never
        // started, where at most a toast says why.
        if (model.lastRecordingFailed())
            throw failure();
        throw qs::QsError(QStringLiteral("The recording didn't start%1")
                              .arg(model.toast() ? QStringLiteral(": ") + model.toast()->text : QString()));
    }
    stages.say(QStringLiteral("recording %1 with %2 into %3")
                   .arg(model.currentSource() ? model.currentSource()->id : QString(),
                        model.currentMicrophone() ? model.currentMicrophone()->id : QStringLiteral("no microphone"),
                        model.recordingFolder().value_or(QString())));
    // Started only once the recording is active, so the first strokes and words of the class fall
    // inside it.
    scene.start();
    // A little past the length asked for, so a 60-s class is at least 60 s long.
    while (model.isRecordingActive() && model.engine()->elapsed() < seconds + 0.5
           && !interruptToken().isCancelled()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The scene is polled in the same loop that handles the model's events, so neither may
        // block for long without holding up the other.
        scene.poll();
    }
    scene.stop();
    // Cut short or not, what was recorded is saved.
    if (model.isRecordingActive())
        model.stopRecording();
    // Doesn't use runUntil, which gives up as soon as Ctrl-C is seen; an interrupted class gets
    // its full two minutes to be saved as well.
    QElapsedTimer saving;
    saving.start();
    while (!model.phase().is(Phase::idle) && saving.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!model.phase().is(Phase::idle))
        throw qs::QsError(QStringLiteral("The recording wasn't saved within two minutes."));
    if (model.lastRecordingFailed())
        throw failure();
    // Comes after the save has been checked, so an interrupted class is saved before Cancelled
    // ends the command.
    if (interruptToken().isCancelled())
        throw qs::Cancelled();
    const std::optional<QUuid> id = model.openLectureID();
    const std::optional<qs::Lecture> lecture = id ? model.store()->lecture(*id) : std::nullopt;
    // Callers may dereference the folder of the returned lecture because of this test.
    if (!lecture || !lecture->folder)
        throw qs::QsError(QStringLiteral("The saved class isn't in the library."));
    stages.say(QStringLiteral("saved “%1”, %2 s; input logged %3")
                   .arg(lecture->title)
                   .arg(lecture->duration, 0, 'f', 1)
                   .arg(lecture->inputLogged ? "yes" : "no"));
    return *lecture;
}

// What a finished job left in the lecture folder, in a few words.
QString summary(qs::TranscriptionJob::Kind kind, const QString &folder)
{
    using Kind = qs::TranscriptionJob::Kind;
    // The transcript and english jobs share a branch, since both are judged by the same
    // Transcript. A document that can't be read leaves the switch and ends up as "nothing
    // written".
    switch (kind) {
    case Kind::transcript:
    case Kind::english:
        if (const auto transcript = qs::Transcript::read(folder))
            return QStringLiteral("%1 words, %2 pauses")
                .arg(transcript->wordsFor(qs::CaptionScript::hinglish).value_or(QList<qs::TranscriptWord>{}).size())
                .arg(transcript->pauses.size());
        break;
    case Kind::notes:
        if (const auto notes = qs::NotesDocument::read(folder)) {
            // Counts over all sections: three sections with 2, 0 and 1 snapshots give 3 pictures.
            qsizetype pictures = 0;
            for (const qs::NotesSection &section : notes->sections)
                pictures += section.snapshots.size();
            return QStringLiteral("%1 sections, %2 board pictures, %3 pages")
                .arg(notes->sections.size())
                .arg(pictures)
                .arg(notes->pageCount);
        }
        break;
    case Kind::reels:
        if (const auto reels = qs::ReelsDocument::read(folder))
            return QStringLiteral("%1 reels").arg(reels->clips.size());
        break;
    }
    return QStringLiteral("nothing written");
}

// Follows the lecture's processing jobs (transcript, then notes, then reels, as
// the job queue chains them) to their end: one stage per job.
void followJobs(qs::AppModel &model, const QUuid &lecture, const QString &folder, Stages &stages)
{
    // Looks the job up anew on each call and returns a copy, so nothing here points into the
    // model's map while events change it.
    const auto jobOf = [&]() -> std::optional<qs::TranscriptionJob> {
        const auto it = model.jobs().find(lecture);
        return it == model.jobs().end() ? std::nullopt : std::optional(it->second);
    };
    // The loop below takes the absence of a job as the end of the chain, so a class without any
    // job would otherwise pass for a finished one.
    if (!jobOf())
        throw qs::QsError(QStringLiteral("No transcript was queued for the saved class."));
    QStringList ran;
    // current is the kind of job whose stage is open, and shown is the last step printed for it;
    // both are empty until there is one.
    std::optional<qs::TranscriptionJob::Kind> current;
    std::optional<qs::TranscriptionStage::Kind> shown;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (interruptToken().isCancelled()) {
            // Cancels the job in the model before the exception leaves this function.
            model.cancelTranscription(lecture);
            throw qs::Cancelled();
        }
        std::optional<qs::TranscriptionJob> job = jobOf();
        if (!job) {
            // The queue chains the next job at once; give it a moment all the same.
            runUntil([&] { return jobOf().has_value(); }, 0.3);
            job = jobOf();
            if (!job)
                break;
        }
        // An empty optional is unequal to any value, so the first job enters here too, with no
        // earlier stage to close. On a later change, the open stage gets its summary and its end
        // before the new one begins.
        if (current != job->kind) {
            if (current) {
                stages.say(summary(*current, folder));
                stages.end();
            }
            current = job->kind;
            // Lets the new job print its first step even when the previous job ended on a step of
            // the same kind.
            shown.reset();
            ran << jobName(job->kind);
            stages.begin(jobName(job->kind));
        }
        // Tested after the stage was opened, so the failure appears under the name of its job. The
        // exception leaves that stage without its closing line.
        if (job->state.which == qs::TranscriptionJob::State::Case::failed)
            throw qs::QsError(job->state.message);
        // Compares only the kind of step, so changes within one step don't print its line again.
        if (job->state.which == qs::TranscriptionJob::State::Case::running && shown != job->state.stage.kind) {
            shown = job->state.stage.kind;
            stages.say(stageText(job->state.stage));
        }
    }
    // The last job has no successor to close its stage, so that is done here.
    if (current) {
        stages.say(summary(*current, folder));
        stages.end();
    }
    if (!ran.contains(QStringLiteral("reels"))) {
        // The queue asks for reels only for a class of a minute or more with spoken words.
        stages.begin(QStringLiteral("reels"));
        stages.say(QStringLiteral("no reels: the class is under a minute or has no spoken words"));
        stages.end();
    }
}

// Exports everything of the class into a folder named after it inside `into`.
QString exportAll(qs::AppModel &model, const QUuid &id, const QString &into, Stages &stages)
{
    const std::optional<qs::Lecture> lecture = model.store()->lecture(id);
    if (!lecture)
        throw qs::QsError(QStringLiteral("The class left the library."));
    // Keeps the last toast that had content, so the result isn't lost if the toast is cleared
    // before the loop ends.
    std::optional<qs::ToastMessage> toast;
    const QMetaObject::Connection watch =
        QObject::connect(&model, &qs::AppModel::toastChanged, [&] {
            if (model.toast())
                toast = model.toast();
        });
    model.exportAll(*lecture, into);
    QString label;
    // The export is over when the model no longer has a job for it. After Ctrl-C the loop asks for
    // the cancel and keeps handling events until the job is gone.
    while (model.exportJob()) {
        if (model.exportJob()->label != label) {
            label = model.exportJob()->label;
            stages.say(label);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (interruptToken().isCancelled())
            model.cancelExport();
    }
    // The connected lambda writes to the local toast, so the connection must not outlast this
    // function.
    QObject::disconnect(watch);
    if (interruptToken().isCancelled())
        throw qs::Cancelled();
    // No toast at all counts as a failure, just like one that isn't a success.
    if (!toast || toast->kind != qs::ToastKind::success)
        throw qs::QsError(toast ? toast->text : QStringLiteral("The export didn't finish."));
    stages.say(toast->text);
    // Works the path out again from the title with the model's own fileName(), so it is right only
    // as long as the export names its folder the same way.
    return QDir(into).filePath(qs::AppModel::fileName(lecture->title));
}

int classCommand(const QStringList &arguments)
{
    const QString name = QStringLiteral("class");
    Args args(arguments);
    const double seconds = args.option(QStringLiteral("seconds")).value_or(QStringLiteral("60")).toDouble();
    const std::optional<QString> outOption = args.option(QStringLiteral("out"));
    const QString title = args.option(QStringLiteral("title")).value_or(QStringLiteral("Newton's laws of motion"));
    const std::optional<QString> exportOption = args.option(QStringLiteral("export"));
    if (args.malformed || !outOption || !args.positional.isEmpty() || !(seconds >= 5 && seconds <= 3600))
        return usageError(name);
    if (const QString missing = missingEnvironment(); !missing.isEmpty()) {
        err() << "qsdev class: " << missing
              << ". Run it inside the test session: bash scripts/test-env qsdev class --out LIBRARY\n";
        return 1;
    }
    const QString library = QDir(*outOption).absolutePath();
    // Without --export the files go inside the library: --out /tmp/lib exports to
    // /tmp/lib/Exports.
    const QString exports = QDir(exportOption.value_or(QDir(library).filePath(QStringLiteral("Exports")))).absolutePath();
    if (!QDir().mkpath(library) || !QDir().mkpath(exports)) {
        err() << "qsdev class: couldn't create " << library << '\n';
        return 1;
    }
    QTemporaryDir work;
    // Made once both folders exist and before the first stage, so files from earlier runs aren't
    // listed as written now.
    FileWatch watch({library, exports});
    Stages stages(library, watch);

    // The scene: a board over the whole screen and the speech of the class.
    stages.begin(QStringLiteral("scene"));
    const qs::CaptureSourceInfo display = firstDisplay();
    BoardWindow board;
    board.setGeometry(QGuiApplication::primaryScreen()->geometry());
    board.show();
    board.activateWindow();
    // Gives the window up to 500 rounds of 10 ms, about five seconds, to be exposed. The handle is
    // tested first because it is null until the native window exists.
    for (int i = 0; i < 500 && !(board.windowHandle() && board.windowHandle()->isExposed()); ++i)
        runEvents(10);
    runEvents(300);
    // Two seconds more than asked, 62 for the default 60, which also covers the extra half second
    // that record() adds.
    const Speech speech = makeSpeech(work.path(), seconds + 2);
    // The script is built from the window's id and geometry, so the board has to be up before this
    // point.
    ScenePlayer scene(boardScript(quint32(board.winId()), board.geometry(), seconds), speech.path, kMicrophoneFeed);
    stages.say(QStringLiteral("board window %1 on %2; %3 s of speech in %4 sentences, English and Hindi")
                   .arg(board.winId())
                   .arg(qEnvironmentVariable("DISPLAY"))
                   .arg(speech.seconds, 0, 'f', 1)
                   .arg(speech.sentences));
    stages.end();

    // The speech model, from a hub on this computer, before the class: on disk at
    // the end of a recording, the transcript follows by itself.
    stages.begin(QStringLiteral("model"));
    // The services below are given this hub's address, so it stays in scope until the command
    // returns.
    const auto hub = LocalModelHub::start();
    const QUrl hubUrl(hub->address());
    const QString models = hub->installModel(interruptToken());
    stages.say(QStringLiteral("%1 from %2 into %3").arg(kModel, hub->address(), models));
    stages.end();

    // The live app model over the real engine and services, with settings of this run only.
    AppModel::Collaborators collaborators;
    collaborators.engine = std::make_shared<qs::LiveRecordingEngine>();
    collaborators.environment = qs::CaptureEnvironment::live();
    collaborators.defaults =
        std::make_shared<QSettings>(work.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const qs::LiveServices services = qs::makeLiveServices(std::nullopt, hubUrl);
    collaborators.transcriber = services.transcriber;
    collaborators.notes = services.notes;
    collaborators.reels = services.reels;
    // The test session has no file manager: the exported files are listed instead.
    AppModel::Seams seams;
    seams.revealFiles = [](const QStringList &) {};
    AppModel model(std::move(collaborators), std::move(seams));
    model.setOutputFolder(library);
    model.setCountdownEnabled(false);
    model.setWhisperModel(qs::WhisperModel::small);
    model.setBasicNotesOnly(true);
    // Display, microphone and title have to be set before record(), which starts with whatever the
    // model has selected.
    model.setSelectedSourceID(display.id);
    model.setSelectedMicID(kMicrophone);
    model.setLectureTitle(title);

    stages.begin(QStringLiteral("record"));
    const qs::Lecture lecture = record(model, seconds, scene, stages);
    // A problem in the scene is added to the line but doesn't end the command: the recorded class
    // is still processed.
    stages.say(QStringLiteral("board: %1 strokes, %2 typed keys, %3 pages%4")
                   .arg(board.strokes())
                   .arg(board.typedKeys())
                   .arg(board.pages())
                   .arg(scene.problem().isEmpty() ? QString() : QStringLiteral("; ") + scene.problem()));
    // Comes down only after record() has returned, so the board stays on the recorded display for
    // the whole class.
    board.hide();
    stages.end();

    // The folder can be dereferenced here because record() throws for a class without one.
    followJobs(model, lecture.id, *lecture.folder, stages);

    stages.begin(QStringLiteral("export"));
    const QString exported = exportAll(model, lecture.id, exports, stages);
    stages.end();

    const QString folder = *lecture.folder;
    // Reached only when nothing above has thrown, so these lines and the status 0 stand for a
    // class that was recorded, processed and exported.
    out() << "class: " << folder << '\n'
          << "exported: " << exported << '\n'
          << "done in " << QString::number(stages.totalSeconds(), 'f', 1) << " s\n";
    return 0;
}

const Registration classRegistration{
    {QStringLiteral("class"), QStringLiteral("--out LIBRARY [--seconds N] [--title T] [--export DIR]"),
     QStringLiteral("teach a class on the X display (board and speech), record it and run transcript, notes, "
                    "reels and export; inside scripts/test-env"),
     AppKind::Widgets, classCommand}};

} // namespace
