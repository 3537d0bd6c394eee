/*
 * Builds an app model that a test can run without network, real devices or the user's own files. A
 * test creates an AccountFixture, calls make() to wire the scripted server's sender into the
 * account client, scripts replies with answer() and afterwards reads what was sent with
 * requests(). The sender and the test share one State behind a mutex. The fixture has to outlive
 * the model, because the temporary folder is deleted with it.
 */
#pragma once

#include "app/app_model.h"
#include "../views/views_fixture.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QMutex>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWaitCondition>

#include <map>
#include <memory>

namespace accounttest {

using viewstest::NullEngine;
using viewstest::NullMeter;

// The maker's server as the account client's sender meets it: each path has
// an answer, every request is kept, and while held a request waits until it
// is let go (or cancelled). The real server is exercised by the suite in
// account/; these tests only need the answers.
struct ScriptedServer {
    struct State {
        QMutex lock;
        QWaitCondition released;
        bool holding = false;
        QList<qs::HttpRequest> requests;
        std::map<QString, qs::HttpResponse> answers;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    // The sender holds its own shared pointer to the state, so it stays valid even if it outlives
    // the ScriptedServer it came from.
    qs::AccountClient::Send send() const
    {
        return [state = state](const qs::HttpRequest &request, const qs::CancelToken &cancel) {
            QMutexLocker locker(&state->lock);
            // Recorded before the wait, so a test can see a request that is still being held.
            state->requests << request;
            // The wait gives up the mutex, which lets hold() and requests() in meanwhile. Only
            // hold() wakes the condition, so the 20 ms deadline is what makes the loop notice a
            // cancelled token.
            while (state->holding && !cancel.isCancelled())
                state->released.wait(&state->lock, QDeadlineTimer(20));
            cancel.throwIfCancelled();
            // Drops the leading slash: "/v1/account" is looked up as "v1/account", the form that
            // answer() and requests() take.
            const QString path = request.url.path().mid(1);
            const auto found = state->answers.find(path);
            // A path nobody scripted succeeds with an empty object, so a test needs answer() only
            // where the body or status matters.
            return found != state->answers.end() ? found->second : qs::HttpResponse{200, "{}"};
        };
    }
    void answer(const QString &path, int status, const QJsonObject &body)
    {
        QMutexLocker locker(&state->lock);
        state->answers[path] = {status, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }
    void hold(bool on)
    {
        QMutexLocker locker(&state->lock);
        state->holding = on;
        state->released.wakeAll();
    }
    QList<qs::HttpRequest> requests(const QString &path) const
    {
        QMutexLocker locker(&state->lock);
        QList<qs::HttpRequest> found;
        for (const qs::HttpRequest &r : state->requests)
            if (r.url.path().mid(1) == path)
                found << r;
        return found;
    }
};

// One app model over a temporary library and settings: live (an engine, the
// real library) or sample; with or without a configured server; with or
// without a stored session.
struct AccountFixture {
    enum class Server { none, configured };
    enum class Session { none, stored };

    QTemporaryDir dir;
    // Reads dir while being initialised, so dir must stay declared above it.
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::shared_ptr<qs::MemoryStore> secrets = std::make_shared<qs::MemoryStore>();
    ScriptedServer server;

    // Runs before the members are destroyed, so a request still held stops waiting.
    ~AccountFixture() { server.hold(false); }

    std::unique_ptr<qs::AppModel> make(bool live, Server configured = Server::configured,
                                       Session session = Session::none)
    {
        settings->setValue(qs::AppModel::Keys::outputFolder, dir.filePath("library"));
        settings->sync();
        // Session::none writes nothing but also erases nothing: a second make() on the same
        // fixture can still find the session stored by the first.
        if (session == Session::stored)
            secrets->write(QStringLiteral("session"), QByteArray("session-1"));
        qs::AppModel::Seams seams;
        seams.freeBytes = [](const QString &) { return std::optional<qint64>(7'000'000'000); };
        seams.openSettings = [](qs::CapturePermission) { return true; };
        seams.levelMonitor = std::make_shared<NullMeter>();
        seams.moveToTrash = [](const QString &) {};
        seams.revealFiles = [](const QStringList &) {};
        qs::AppModel::Collaborators c;
        c.onboardingComplete = true;
        if (live)
            c.engine = std::make_shared<NullEngine>();
        c.defaults = settings;
        const bool hasServer = configured == Server::configured;
        // An empty optional from this callable stands for a computer with no server configured.
        // The URL is just a base for building requests; they go to the scripted sender.
        c.accounts = qs::AccountClient(
            [hasServer] {
                return hasServer ? std::optional<QUrl>(QUrl("http://127.0.0.1:9/")) : std::optional<QUrl>();
            },
            secrets, QStringLiteral("Test computer"), server.send());
        c.environment = qs::CaptureEnvironment{
            .permission = [](qs::CapturePermission) { return qs::PermissionState::granted; },
            .request = [](qs::CapturePermission) -> QCoro::Task<bool> { co_return true; },
            .sources = []() -> QCoro::Task<QList<qs::CaptureSourceInfo>> { co_return QList<qs::CaptureSourceInfo>(); },
            .microphones = [] { return QList<qs::MicrophoneInfo>(); },
            .defaultMicrophoneID = [] { return std::optional<QString>(); },
        };
        auto model = std::make_unique<qs::AppModel>(std::move(c), std::move(seams));
        // Runs the event loop until the stored session has been read, so the caller gets a model
        // whose session state is settled.
        QCoro::waitFor(qs::TaskHandle::wait(model->sessionReadTask()));
        return model;
    }
};

// The account as the server sends it.
inline QJsonObject accountJson(const QString &email, const std::optional<QString> &name)
{
    QJsonObject o{{"email", email}};
    // A nameless account leaves the key out instead of sending null or an empty string.
    if (name)
        o.insert("name", *name);
    return o;
}

} // namespace accounttest
