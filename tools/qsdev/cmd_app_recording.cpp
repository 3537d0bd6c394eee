#include "command.h"
#include "server_option.h"

#include "accounts/account_client.h"
#include "accounts/device_name.h"
#include "app/app_model.h"
#include "capture/recording_engine.h"
#include "library/lecture_folders.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace qs;

// Runs the event loop until done() holds, the time is up or Ctrl-C; true when done() held.
bool runUntil(const std::function<bool()> &done, double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000 || qsdev::interruptToken().isCancelled())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::shared_ptr<QSettings> settingsAt(const QString &path)
{
    return std::make_shared<QSettings>(path, QSettings::IniFormat);
}

// qsdev app-record --seconds N --library DIR [--source ID] [--mic ID] [--title T]
int appRecord(const QStringList &arguments)
{
    const QString name = QStringLiteral("app-record");
    qsdev::Args args(arguments);
    bool secondsOk = false;
    const double seconds = args.option(QStringLiteral("seconds")).value_or(QString()).toDouble(&secondsOk);
    const std::optional<QString> library = args.option(QStringLiteral("library"));
    const std::optional<QString> source = args.option(QStringLiteral("source"));
    const std::optional<QString> mic = args.option(QStringLiteral("mic"));
    const std::optional<QString> title = args.option(QStringLiteral("title"));
    if (args.malformed || !secondsOk || !(seconds > 0) || !library || !args.positional.isEmpty())
        return qsdev::usageError(name);

    // The model keeps its settings beside this run only: the teacher's stay untouched.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        qsdev::err() << "qsdev app-record: no temporary folder for the settings.\n";
        return 1;
    }
    AppModel::Collaborators collaborators;
    collaborators.engine = std::make_shared<LiveRecordingEngine>();
    collaborators.environment = CaptureEnvironment::live();
    collaborators.defaults = settingsAt(scratch.filePath(QStringLiteral("settings.ini")));
    AppModel model(std::move(collaborators));
    model.setOutputFolder(QDir(*library).absolutePath());
    model.setCountdownEnabled(false);
    if (source)
        model.setSelectedSourceID(*source);
    if (mic)
        model.setSelectedMicID(*mic);
    if (title)
        model.setLectureTitle(*title);

    const auto failed = [&] {
        qsdev::err() << "qsdev app-record: " << model.failureTitle() << ": " << model.failureMessage() << '\n';
        return 1;
    };
    model.startRecording();
    runUntil([&] { return !model.phase().is(RecordingPhase::Kind::starting); }, 60);
    if (!model.isRecordingActive()) {
        if (model.lastRecordingFailed())
            return failed();
        qsdev::err() << "qsdev app-record: the recording didn't start"
                     << (model.toast() ? QStringLiteral(": ") + model.toast()->text : QString()) << '\n';
        return 1;
    }
    if (source && model.currentSource() && model.currentSource()->id != *source)
        qsdev::err() << "qsdev app-record: " << *source << " isn't offered; recording " << model.currentSource()->id
                     << '\n';
    qsdev::out() << "recording " << (model.currentSource() ? model.currentSource()->id : QString()) << '\n';
    qsdev::out().flush();

    runUntil([&] { return !model.isRecordingActive(); }, seconds);
    model.stopRecording();
    runUntil([&] { return model.phase().is(RecordingPhase::Kind::idle); }, 120);
    if (!model.phase().is(RecordingPhase::Kind::idle)) {
        qsdev::err() << "qsdev app-record: the save didn't end\n";
        return 1;
    }
    if (model.lastRecordingFailed())
        return failed();
    const std::optional<QUuid> id = model.openLectureID();
    const std::optional<Lecture> lecture = id ? model.store()->lecture(*id) : std::nullopt;
    if (!lecture || !lecture->folder) {
        qsdev::err() << "qsdev app-record: the saved class isn't in the library\n";
        return 1;
    }
    qsdev::out() << "title: " << lecture->title << '\n'
                 << "duration: " << QString::number(lecture->duration, 'f', 2) << " s\n"
                 << "saved: " << *lecture->folder << '\n';
    return 0;
}

const qsdev::Registration appRecordCommand{
    {QStringLiteral("app-record"),
     QStringLiteral("--seconds N --library DIR [--source ID] [--mic ID] [--title T]"),
     QStringLiteral("record a class through the live app model (no countdown) and print its saved folder"),
     qsdev::AppKind::Core, appRecord}};

} // namespace
