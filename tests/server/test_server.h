#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QProcess;

namespace qstest {

// Starts qs_test_server on 127.0.0.1 and a free port for one test and stops it
// when it goes out of scope. Throws std::runtime_error when it cannot start.
//
//   qstest::TestServer server;
//   server.script({.path = "v1/notes", .status = 500, .body = "oops"});
//   ... point the client at server.url() ...
//   EXPECT_EQ(server.requests("v1/notes").size(), 1);
class TestServer {
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // "http://127.0.0.1:PORT/"
    QUrl url() const { return url_; }

    // The next request of path (any path when empty) gets this answer instead of
    // the normal one, after delayMs; drop closes the connection without an answer.
    // times repeats the script: Qt sends a request once more when its connection
    // closes before any answer, so a drop that must reach the caller needs times = 2.
    struct Answer {
        QString path;
        int status = 200;
        QByteArray body;                // sent as is ...
        std::optional<QJsonValue> json; // ... unless this is given
        int delayMs = 0;
        bool drop = false;
        int times = 1;
    };
    void script(const Answer &answer);

    // Every request since the start or the last reset, oldest first, each
    // {"method", "path", "headers": {lower-case name: value}, "body": text};
    // only those of one path when path is given.
    QJsonArray requests(const QString &path = QString()) const;
    static QJsonObject bodyOf(const QJsonValue &loggedRequest); // the logged body as JSON

    // Sign-in mails sent, oldest first: {"email", "name", "deviceId", "token", "link"}.
    QJsonArray mailbox() const;
    std::optional<QString> lastToken(const QString &email) const;

    // Asks for a sign-in link for email from a new device, exchanges the mailed
    // token and returns the session.
    QString signIn(const QString &email = QStringLiteral("t@example.test")) const;

    // Forgets scripts, the log, the mailbox, tokens, sessions and names.
    void reset();

private:
    QJsonObject get(const QString &what) const;
    void post(const QString &what, const QJsonObject &body) const;

    std::unique_ptr<QProcess> process_;
    QUrl url_;
};

} // namespace qstest
