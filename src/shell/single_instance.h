#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace qs {

// One running application per user. The first launch listens on a local
// socket in the user's runtime folder (owner-only); a later launch hands it
// "activate" or its URLs, one "open <url>" line each, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        primary,   // this process is the instance and listens
        forwarded, // another instance took the request
        failed,    // neither: the caller runs alone
    };

    struct Request {
        enum class Kind { activate, open } kind;
        QString url;
        bool operator==(const Request &) const = default;
    };

    // Longest line a peer may send; longer ones end its connection.
    static constexpr int kLineLimit = 8192;

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR (or Qt's private fallback) / "app.quillstead.Quillstead.socket".
    static QString defaultPath();

    Outcome start(const QString &path, const QStringList &urls);

    // A line without its end of line; none for anything else.
    static std::optional<Request> parseLine(const QByteArray &line);

    // What a later launch sends.
    static QByteArray message(const QStringList &urls);

signals:
    void activateRequested();
    void openRequested(const QString &url);

private:
    bool forward(const QString &path, const QStringList &urls, bool *refused);
    void readFrom(QLocalSocket *socket);

    QLocalServer *server_ = nullptr;
};

} // namespace qs
