// qsdev class: one class taught on an X display and run through the whole system.
#include "class_hub.h"
#include "class_scene.h"
#include "command.h"

#include "capture/capture_catalog.h"
#include "capture/event_log_document.h"
#include "capture/recording_engine.h"
#include "library/lecture_folders.h"
#include "library/lecture_meta.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "notes/notes_maker.h"
#include "platform/atomic_file.h"
#include "reels/class_material.h"
#include "reels/reel_maker.h"
#include "reels/video_export.h"
#include "speech/whisper_backend.h"
#include "transcription/whisper_models.h"
#include "transcription/whisper_service.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <cmath>
#include <map>

namespace {

using namespace qsdev;

const QString kMicrophone = QStringLiteral("qs_mic");
const QString kMicrophoneFeed = QStringLiteral("qs_mic_in");
const QString kModel = QString::fromLatin1(qs::WhisperModels::kSmall);

// The files under some folders with their size and change time, to tell what a stage wrote.
class FileWatch {
public:
    explicit FileWatch(QStringList roots) : roots_(std::move(roots)) { seen_ = listing(); }

    // The files that are new or changed since the last call, and takes the new listing.
    QStringList changed()
    {
        auto now = listing();
        QStringList paths;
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
    Stages(QString base, FileWatch &watch) : base_(std::move(base)), watch_(watch) { total_.start(); }

    void begin(const QString &name)
    {
        name_ = name;
        clock_.start();
        out() << "stage " << name << '\n' << Qt::flush;
    }

    void say(const QString &line) { out() << "  " << line << '\n' << Qt::flush; }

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

void runEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <class T>
void settle(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    future.waitForFinished(); // rethrows the future's error
}

// The first display of the X screen, with its name.
qs::CaptureSourceInfo firstDisplay()
{
    for (const qs::CaptureSourceInfo &source : qs::CaptureCatalog::sources(std::nullopt, 0))
        if (!source.isWindow)
            return source;
    throw qs::QsError(QStringLiteral("This X display has no screen to record."));
}

// Why the test environment is not there, empty when it is.
QString missingEnvironment()
{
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

struct Recorded {
    QString folder;
    qs::LectureMeta meta;
};

// Records the board and the microphone into a new lecture folder of the library.
Recorded record(const QString &library, const QString &title, double seconds, const qs::CaptureSourceInfo &display,
                ScenePlayer &scene, Stages &stages)
{
    Recorded recorded;
    const QDateTime startedAt = QDateTime::currentDateTime();
    recorded.folder = qs::LectureFolders::create(library, startedAt);
    recorded.meta = qs::LectureMeta(QUuid::createUuid(), title, startedAt, 0, qs::LectureMeta::State::recording,
                                    qs::CaptionScript::hinglish, display.name, false, std::nullopt);
    qs::LectureFolders::write(recorded.meta, recorded.folder);

    qs::LiveRecordingEngine engine;
    QString problem;
    engine.onUnexpectedStop = [&problem](const QString &message) { problem = message; };
    try {
        settle(engine.start({display.id, kMicrophone, recorded.folder, std::nullopt, {}, false}));
    } catch (...) {
        // Nothing was recorded: the new folder goes again, if it holds only its metadata.
        QFile::remove(QDir(recorded.folder).filePath(qs::LectureFolders::metaName));
        QDir().rmdir(recorded.folder);
        throw;
    }
    scene.start();
    // A little past the length asked for, so a 60-s class is at least 60 s long.
    while (engine.elapsed() < seconds + 0.5 && problem.isEmpty() && !interruptToken().isCancelled()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        scene.poll();
    }
    scene.stop();
    const QFuture<qs::RecordingResult> stopping = engine.stop();
    settle(stopping);
    const qs::RecordingResult result = stopping.result();
    // The movie is whole even when the class was cut short: it is saved as recorded.
    recorded.meta.duration = result.duration;
    recorded.meta.state = qs::LectureMeta::State::recorded;
    recorded.meta.inputLogged = result.loggedInput;
    recorded.meta.pointerHidden = result.pointerHidden;
    qs::LectureFolders::write(recorded.meta, recorded.folder);
    if (interruptToken().isCancelled())
        throw qs::Cancelled();
    if (!problem.isEmpty())
        throw qs::QsError(problem);
    stages.say(QStringLiteral("%1 s recorded from %2 with %3; input logged %4")
                   .arg(result.duration, 0, 'f', 1)
                   .arg(display.id, kMicrophone, result.loggedInput ? "yes" : "no"));
    return recorded;
}

// The export of everything: notes, reels and the full video, into a folder named after the class.
QString safeName(const QString &title)
{
    QString name;
    for (const QChar c : title)
        name += (c == '/' || c == ':' || c == '\\' || c.category() == QChar::Other_Control) ? QChar(' ') : c;
    while (!name.isEmpty() && (name.front() == ' ' || name.front() == '.'))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == ' ' || name.back() == '.'))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Class") : name.left(80);
}

QString exportAll(const Recorded &recorded, const QString &into, Stages &stages)
{
    const QDir target(QDir(into).filePath(safeName(recorded.meta.title)));
    if (!QDir().mkpath(target.path()))
        throw qs::FileError(QStringLiteral("Couldn't create the folder “%1”.").arg(target.path()));
    const QString notesPdf = QDir(recorded.folder).filePath(qs::NotesDocument::pdfName);
    if (QFileInfo::exists(notesPdf)) {
        QFile::remove(target.filePath(QStringLiteral("Notes.pdf")));
        if (!QFile::copy(notesPdf, target.filePath(QStringLiteral("Notes.pdf"))))
            throw qs::FileError(QStringLiteral("Couldn't copy the notes."));
    }
    const qs::ClassMaterial material(recorded.folder, recorded.meta);
    const auto reels = qs::ReelsDocument::read(recorded.folder).value_or(qs::ReelsDocument());
    int position = 0;
    for (const qs::ReelClip &clip : reels.clips) {
        ++position;
        if (clip.decision == qs::KeepDecision::discarded || !(clip.end > clip.start))
            continue;
        const QString name = QStringLiteral("%1 %2.mp4").arg(position, 2, 10, QChar('0')).arg(safeName(clip.title));
        stages.say(QStringLiteral("saving reel %1 of %2").arg(position).arg(reels.clips.size()));
        qs::VideoRenderer::exportVideo(material.movie, material.reel({clip.start, clip.end}, clip.title,
                                                                     recorded.meta.script, 1.0),
                                       target.filePath(name), {}, interruptToken());
    }
    qs::ClassMaterial::FullOptions options;
    options.script = recorded.meta.script;
    const qs::RenderPlan plan = material.full(options);
    stages.say(QStringLiteral("saving the class video"));
    qs::VideoRenderer::exportVideo(material.movie, plan, target.filePath(QStringLiteral("Full class.mp4")), {},
                                   interruptToken());
    const QString subtitles = material.subtitles(options.script, plan.timeline);
    if (!subtitles.isEmpty())
        qs::writeFileAtomically(target.filePath(QStringLiteral("Full class.srt")), subtitles.toUtf8());
    return target.path();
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
    const QString exports = QDir(exportOption.value_or(QDir(library).filePath(QStringLiteral("Exports")))).absolutePath();
    if (!QDir().mkpath(library) || !QDir().mkpath(exports)) {
        err() << "qsdev class: couldn't create " << library << '\n';
        return 1;
    }
    QTemporaryDir work;
    FileWatch watch({library, exports});
    Stages stages(library, watch);

    // The scene: a board over the whole screen and the speech of the class.
    stages.begin(QStringLiteral("scene"));
    const qs::CaptureSourceInfo display = firstDisplay();
    BoardWindow board;
    board.setGeometry(QGuiApplication::primaryScreen()->geometry());
    board.show();
    board.activateWindow();
    for (int i = 0; i < 500 && !(board.windowHandle() && board.windowHandle()->isExposed()); ++i)
        runEvents(10);
    runEvents(300);
    const Speech speech = makeSpeech(work.path(), seconds + 2);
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
    const auto hub = LocalModelHub::start();
    const QUrl hubUrl(hub->address());
    auto backend = std::make_shared<qs::speech::WhisperBackend>(hubUrl);
    {
        const QString models = qs::WhisperModels::modelsFolder();
        if (!QDir().mkpath(models))
            throw qs::FileError(QStringLiteral("Couldn't create the folder “%1”.").arg(models));
        qs::speech::DownloadRequest request;
        request.variant = kModel;
        request.downloadBase = models;
        request.hub = hubUrl;
        request.cancel = interruptToken();
        backend->download(request);
        if (!qs::WhisperModels::isDownloaded(backend->repository(), kModel))
            throw qs::QsError(QStringLiteral("The speech model didn't download."));
        stages.say(QStringLiteral("%1 from %2 into %3").arg(kModel, hub->address(), models));
    }
    stages.end();

    stages.begin(QStringLiteral("record"));
    const Recorded recorded = record(library, title, seconds, display, scene, stages);
    stages.say(QStringLiteral("board: %1 strokes, %2 typed keys, %3 pages%4")
                   .arg(board.strokes())
                   .arg(board.typedKeys())
                   .arg(board.pages())
                   .arg(scene.problem().isEmpty() ? QString() : QStringLiteral("; ") + scene.problem()));
    board.hide();
    stages.end();

    stages.begin(QStringLiteral("transcript"));
    qs::WhisperService transcriber(backend, kModel, hubUrl);
    const qs::Transcript transcript =
        transcriber.transcribe(QDir(recorded.folder).filePath(qs::LectureFolders::movieName), kModel, {},
                               interruptToken());
    transcript.write(recorded.folder);
    stages.say(QStringLiteral("%1 words, %2 pauses")
                   .arg(transcript.wordsFor(qs::CaptionScript::hinglish).value_or(QList<qs::TranscriptWord>{}).size())
                   .arg(transcript.pauses.size()));
    stages.end();

    stages.begin(QStringLiteral("notes"));
    qs::NotesMaker notesMaker([] { return std::optional<qs::ServerAccess>(); });
    const qs::NotesDocument notes =
        notesMaker.makeNotes(recorded.folder, recorded.meta, transcript, true, {}, interruptToken());
    qsizetype pictures = 0;
    for (const qs::NotesSection &section : notes.sections)
        pictures += section.snapshots.size();
    stages.say(QStringLiteral("%1 sections, %2 board pictures, %3 pages")
                   .arg(notes.sections.size())
                   .arg(pictures)
                   .arg(notes.pageCount));
    stages.end();

    stages.begin(QStringLiteral("reels"));
    // As after a notes job: reels only for a class of a minute or more with spoken words.
    if (recorded.meta.duration < 60 || transcript.wordsFor(qs::CaptionScript::hinglish).value_or(QList<qs::TranscriptWord>{}).isEmpty()) {
        stages.say(QStringLiteral("no reels: the class is under a minute or has no spoken words"));
    } else {
        qs::ReelMaker reelMaker([] { return std::optional<qs::ServerAccess>(); });
        const qs::ReelsDocument reels =
            reelMaker.pickReels(recorded.folder, recorded.meta, transcript, {}, interruptToken());
        stages.say(QStringLiteral("%1 reels").arg(reels.clips.size()));
    }
    stages.end();

    stages.begin(QStringLiteral("export"));
    const QString exported = exportAll(recorded, exports, stages);
    stages.end();

    out() << "class: " << recorded.folder << '\n'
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
