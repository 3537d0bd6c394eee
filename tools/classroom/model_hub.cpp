/*
 * Runs a throwaway model hub from two Python scripts and downloads its model through the real
 * speech backend. start() generates the checkpoint in a temporary folder, launches the server over
 * that folder and reads the address from the server's first output line. installModel() then uses
 * that address as its hub, so it depends on a completed start().
 */
#include "classroom/model_hub.h"

#include "platform/qs_error.h"
#include "speech/whisper_backend.h"
#include "transcription/whisper_models.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace classroom {

namespace {

// Debian's python3 carries the numpy the generator needs; another python3 on
// PATH may not.
QString python()
{
    // The fixed path is tried before PATH, so a python3 found elsewhere is used only when this one
    // isn't executable.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (found.isEmpty())
        throw qs::QsError(QStringLiteral("The local model hub needs python3."));
    return found;
}

QString tool(const QString &name) { return QDir(QStringLiteral(QS_SPEECH_TOOLS)).filePath(name); }

} // namespace

std::unique_ptr<LocalModelHub> LocalModelHub::start()
{
    std::unique_ptr<LocalModelHub> hub(new LocalModelHub);
    if (!hub->root_.isValid())
        throw qs::QsError(QStringLiteral("Couldn't make a folder for the local model hub."));
    const QString interpreter = python();
    QProcess make;
    // Talkative: short words, so a class is cut into sentences the reels can be made of.
    make.start(interpreter, {tool(QStringLiteral("make_test_model.py")), hub->root_.filePath("openai/whisper-small"),
                             QStringLiteral("--talkative")});
    // waitForFinished() is also false when the program never started or ran past 120 seconds, so
    // one test covers those cases, a crash and a non-zero exit code.
    if (!make.waitForFinished(120000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
        throw qs::QsError(QStringLiteral("The test model couldn't be made: %1")
                              .arg(QString::fromLocal8Bit(make.readAllStandardError()).trimmed()));

    hub->server_.start(interpreter, {tool(QStringLiteral("hub_server.py")), hub->root_.path()});
    if (!hub->server_.waitForStarted(10000))
        throw qs::QsError(QStringLiteral("The local model hub didn't start."));
    // Waits for a whole line, since output can arrive in pieces. It gives up when the server exits
    // or stays silent for 10 seconds, and an empty line then fails the address check below.
    while (!hub->server_.canReadLine() && hub->server_.waitForReadyRead(10000)) {
    }
    hub->address_ = QString::fromUtf8(hub->server_.readLine()).trimmed();
    if (!hub->address_.startsWith(QStringLiteral("http://127.0.0.1:")))
        throw qs::QsError(QStringLiteral("The local model hub didn't say where it listens: %1")
                              .arg(QString::fromLocal8Bit(hub->server_.readAllStandardError()).trimmed()));
    return hub;
}

QString LocalModelHub::installModel(const qs::CancelToken &cancel) const
{
    const QString model = QString::fromLatin1(qs::WhisperModels::kSmall);
    const QUrl hub(address_);
    qs::speech::WhisperBackend backend(hub);
    const QString models = qs::WhisperModels::modelsFolder();
    if (!QDir().mkpath(models))
        throw qs::FileError(QStringLiteral("Couldn't create the folder “%1”.").arg(models));
    qs::speech::DownloadRequest request;
    request.variant = model;
    request.downloadBase = models;
    request.hub = hub;
    request.cancel = cancel;
    backend.download(request);
    // The files on disk decide success here, not merely the return of download().
    if (!qs::WhisperModels::isDownloaded(backend.repository(), model))
        throw qs::QsError(QStringLiteral("The speech model didn't download."));
    return models;
}

LocalModelHub::~LocalModelHub()
{
    // Also runs when start() throws halfway, because the hub is already owned by then. The server
    // is gone before root_ removes the folder it serves.
    if (server_.state() != QProcess::NotRunning) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

} // namespace classroom
