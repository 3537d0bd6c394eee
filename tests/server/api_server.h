#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

namespace qstest {

// A stand-in for the maker's server: the account, notes and reels endpoints,
// a mailbox of sent sign-in links, scripted answers and a request log, all
// reachable over plain HTTP on a loopback address.
class ApiServer : public QObject {
    Q_OBJECT
public:
    explicit ApiServer(QObject *parent = nullptr);
    bool listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }

    struct Request {
        QByteArray method;
        QString path; // without the leading slash and the query
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };

private:
    struct Scripted {
        QString path; // empty: the next request of any path
        Answer answer;
        int delayMs = 0;
        bool drop = false;
    };
    struct SignInToken {
        QString email;
        QString deviceId;
        bool used = false;
    };

    void onConnection();
    void onReadable(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, const Request &request);
    void respond(QTcpSocket *socket, const Answer &answer);

    Answer control(const Request &request);
    Answer api(const Request &request);
    std::optional<QString> sessionEmail(const Request &request) const;
    QJsonObject accountJson(const QString &email) const;

    Answer requestLink(const QJsonObject &body);
    Answer exchange(const QJsonObject &body);
    Answer notes(const QJsonObject &body);
    Answer reels(const QJsonObject &body);

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QList<Scripted> scripts_;
    QJsonArray log_;
    QJsonArray mailbox_;
    QHash<QString, SignInToken> tokens_;
    QHash<QString, QString> sessions_; // session token -> e-mail
    QHash<QString, std::optional<QString>> names_; // e-mail -> name
};

} // namespace qstest
