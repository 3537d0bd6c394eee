/*
 * Sets up a live app model over the speech, notes and reel services, with a scripted speech engine
 * and no server. A test adds lecture folders with generated movies, builds the model with
 * makeWith, waits with drain, looks at jobs with jobOf, and finds in ready the order in which
 * results arrived. The gate can hold the engine during a batch, so that a test can look at a
 * running job; while a worker is held there, drain can't succeed.
 */
#pragma once

#include "app_fakes.h"

#include "library/lecture_folders.h"
#include "notes/notes_maker.h"
#include "reels/reel_maker.h"
#include "support/test_support.h"
#include "transcription/scripted_backend.h"
#include "transcription/whisper_models.h"
#include "transcription/whisper_service.h"

#include <QDir>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>

namespace apptest {

// Holds a worker inside a service until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    // Open from the start, so workers run through unless a test closes the gate first.
    bool open = true;
    int waiting = 0;

    void close()
    {
        std::lock_guard lock(mutex);
        open = false;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Waiting lets the mutex go, so that release can get in. At an open gate the count rises and
    // falls under one lock, so hasWaiter doesn't see a worker that merely passes.
    void pass()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        --waiting;
    }
    // May still be true for a moment after release, until the woken worker has counted itself out.
    bool hasWaiter()
    {
        std::lock_guard lock(mutex);
        return waiting > 0;
    }
};

// Spoken words every half second over the whole array, a sentence every eight words.
inline qs::speech::Outcome spokenOutcome(const std::vector<float> &samples)
{
    static const QStringList vocabulary{"recursion", "calls", "itself", "until", "the", "base", "case",
                                        "returns", "stack", "frames", "grow", "factorial"};
    std::vector<qs::speech::WordTiming> words;
    const double seconds = double(samples.size()) / 16000.0;
    int n = 0;
    // A word lasts 0.4 seconds and has to end before the samples do. Two seconds, 32,000 samples,
    // give words at 0.2, 0.7 and 1.2; the one at 1.7 would end at 2.1 and is left out. Half a
    // second gives none.
    for (double t = 0.2; t + 0.4 < seconds; t += 0.5, ++n) {
        QString word = vocabulary[n % vocabulary.size()];
        if (n % 8 == 7)
            word += '.';
        words.push_back({QStringLiteral(" ") + word, float(t), float(t + 0.4), 0.9f});
    }
    return qstest::wordsOutcome(std::move(words));
}

// A movie of a grey picture and a steady tone, made with the ffmpeg tool.
inline QString makeToneMovie(const QString &path, double seconds)
{
    const auto result = qstest::runProgram(
        QStringLiteral("ffmpeg"),
        {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("color=c=gray:s=96x64:r=10:d=%1").arg(seconds), "-f", "lavfi", "-i",
         QStringLiteral("sine=f=300:sample_rate=48000:d=%1").arg(seconds), "-c:v", "libx264", "-pix_fmt", "yuv420p",
         "-c:a", "aac", "-shortest", path});
    // An EXPECT, since ASSERT can't be used in a function that returns a value; the path comes
    // back even when ffmpeg failed.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return path;
}

// A library folder with generated lectures and a live app model over the real
// services: the speech service over a scripted engine (recognition is not the
// point here), and the notes and reel makers on this computer.
struct JobsFixture : ModelFixture {
    // The order of these members counts: home is needed for models, backend for transcriber, and
    // noServer for notes and reels.
    QString library = dir.filePath("library");
    QString home = dir.filePath("home");
    QString models = qstest::useDataFolder(home);
    std::shared_ptr<qstest::ScriptedBackend> backend = std::make_shared<qstest::ScriptedBackend>();
    std::shared_ptr<Gate> speechGate = std::make_shared<Gate>();
    std::shared_ptr<qs::TranscriptionService> transcriber = std::make_shared<qs::WhisperService>(backend);
    qs::ServerAccessProvider noServer = [] { return std::optional<qs::ServerAccess>(); };
    std::shared_ptr<qs::NotesService> notes = std::make_shared<qs::NotesMaker>(noServer);
    std::shared_ptr<qs::ReelService> reels = std::make_shared<qs::ReelMaker>(noServer);
    std::vector<QString> ready; // "transcript: T", "notes: T", "reels: T" in call order

    JobsFixture()
    {
        QDir().mkpath(library);
        store_("outputFolder", library);
        // The engine's hook shares ownership of the gate, so it doesn't depend on the fixture
        // still being there.
        auto gate = speechGate;
        backend->prepare = [gate](qstest::ScriptedEngine &engine) {
            engine.decode = spokenOutcome;
            engine.duringBatch = [gate] { gate->pass(); };
        };
        // These are files of the small model because makeWith chooses that one; the two have to
        // agree.
        for (const QString &file : qs::WhisperModels::weightFiles())
            qstest::ScriptedBackend::writeWeight(
                qs::WhisperModels::variantFolder(models, backend->repository(), qs::WhisperModels::kSmall), file);
    }

    // A recorded lecture folder named name with a movie of movieSeconds and the
    // metadata's duration (the movie's when not given).
    qs::LectureMeta addLecture(const QString &name, const QString &title, double movieSeconds,
                               std::optional<double> duration = std::nullopt)
    {
        const QString folder = QDir(library).filePath(name);
        QDir().mkpath(folder);
        makeToneMovie(QDir(folder).filePath(qs::LectureFolders::movieName), movieSeconds);
        // Dated an hour back. With a duration given, the metadata can disagree with the movie: 3
        // and 600 make a three-second movie that claims ten minutes.
        qs::LectureMeta meta(QUuid::createUuid(), title, QDateTime::currentDateTimeUtc().addSecs(-3600),
                             duration.value_or(movieSeconds), qs::LectureMeta::State::recorded,
                             qs::CaptionScript::hinglish, "Display", false, std::nullopt);
        qs::LectureFolders::write(meta, folder);
        return meta;
    }
    QString folderOf(const QString &name) const { return QDir(library).filePath(name); }

    struct Services {
        bool transcriber = true, notes = true, reels = true;
    };
    std::unique_ptr<qs::AppModel> makeWith(Services services)
    {
        // Free space is a fixed 7 GB, and files to be trashed or revealed are only noted. Several
        // seams hold this, as the callbacks below do, so the fixture has to outlive the model.
        qs::AppModel::Seams seams;
        seams.freeBytes = [](const QString &) { return std::optional<qint64>(7'000'000'000); };
        seams.levelMonitor = meter;
        seams.moveToTrash = [this](const QString &path) { trashed.push_back(path); };
        seams.revealFiles = [this](const QStringList &paths) { revealed.push_back(paths); };
        qs::AppModel::Collaborators c;
        c.engine = engine;
        c.environment = FakeCapture::environment(capture);
        c.defaults = settings;
        if (services.transcriber)
            c.transcriber = transcriber;
        if (services.notes)
            c.notes = notes;
        if (services.reels)
            c.reels = reels;
        auto model = std::make_unique<qs::AppModel>(std::move(c), std::move(seams));
        model->setWhisperModel(qs::WhisperModel::small);
        model->transcriptReady = [this](const QString &t) { ready.push_back("transcript: " + t); };
        model->notesReady = [this](const QString &t) { ready.push_back("notes: " + t); };
        model->reelsReady = [this](const QString &t) { ready.push_back("reels: " + t); };
        return model;
    }
    std::vector<QString> trashed;
    std::vector<QStringList> revealed;
};

// Waits until the queue is empty and nothing runs.
inline bool drain(qs::AppModel &model, int timeoutMs = 60000)
{
    // A running job may have left the queue already, so both are asked. False means the time ran
    // out.
    return QTest::qWaitFor([&] { return !model.runningJobLecture() && model.jobQueue().isEmpty(); }, timeoutMs);
}

// Gives a copy, so ask again after the job has moved on.
inline std::optional<qs::TranscriptionJob> jobOf(const qs::AppModel &model, const QUuid &lecture)
{
    const auto it = model.jobs().find(lecture);
    if (it == model.jobs().end())
        return std::nullopt;
    return it->second;
}

} // namespace apptest
