/*
 * Gives tests a model server of their own, so that downloads need no outside network. One Python
 * script writes a model into a temporary folder, then a second serves that folder and prints its
 * address, which address() hands out. start() is the way to get an instance; on failure it records
 * a test failure and returns null, so callers must check the pointer before use.
 */
#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qstest {

// A model hub on 127.0.0.1 serving a tiny generated model as the checkpoint of
// "openai/whisper-small"; the server stops with the value.
class LocalHub {
public:
    static std::unique_ptr<LocalHub> start(const QStringList &serverArgs = {})
    {
        // Owned from the start: an early return below destroys the hub, which stops a server
        // already running and removes the folder.
        auto hub = std::unique_ptr<LocalHub>(new LocalHub);
        const QString repo = hub->dir_.filePath("openai/whisper-small");
        QProcess make;
        make.start(QStringLiteral(QS_TRANSCRIPTION_PYTHON), {tool("make_test_model.py"), repo});
        if (!make.waitForFinished(60000) || make.exitCode() != 0) {
            ADD_FAILURE() << "make_test_model.py: " << make.readAllStandardError().toStdString();
            return nullptr;
        }
        hub->server_.start(QStringLiteral(QS_TRANSCRIPTION_PYTHON),
                           QStringList{tool("hub_server.py"), hub->dir_.path()} + serverArgs);
        if (!hub->server_.waitForStarted(10000)) {
            ADD_FAILURE() << "hub_server.py did not start";
            return nullptr;
        }
        // Output may arrive in pieces, so this waits for a whole line. It gives up when 10 s pass
        // without new output or the server exits; the address check below then catches the missing
        // line.
        while (!hub->server_.canReadLine() && hub->server_.waitForReadyRead(10000)) {
        }
        hub->address_ = QString::fromUtf8(hub->server_.readLine()).trimmed();
        if (!hub->address_.startsWith("http://127.0.0.1:")) {
            ADD_FAILURE() << "hub_server.py said " << hub->address_.toStdString();
            return nullptr;
        }
        return hub;
    }

    ~LocalHub()
    {
        // The server is stopped before the members go, so it no longer serves the folder when dir_
        // removes it.
        server_.kill();
        server_.waitForFinished(5000);
    }

    QString address() const { return address_; }

private:
    LocalHub() = default;
    static QString tool(const QString &name) { return QDir(QStringLiteral(QS_SPEECH_TOOLS)).filePath(name); }

    // Declared before server_, so it is destroyed after it.
    QTemporaryDir dir_;
    QProcess server_;
    QString address_;
};

} // namespace qstest
