#pragma once

#include "library/lecture.h"
#include "library/server_access.h"
#include "platform/cancel_token.h"
#include "platform/http_client.h"
#include "platform/qs_error.h"
#include "reels/reel_chooser.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

namespace qs {

// The reel-picking server answered with a status other than 200.
class BadServerResponse : public QsError {
public:
    BadServerResponse();
};

// Asks the maker's server which stretches of one lecture make reels.
class ServerReelPicker {
public:
    static inline const QString path = QStringLiteral("v1/reels");

    struct Request {
        struct Line {
            double start = 0;
            double end = 0;
            QString text;
            bool operator==(const Line &) const = default;
        };
        QUuid lectureId;
        QString title;
        QString script; // raw value of the caption script
        qint64 count = 0;
        QList<Line> sentences;

        // Compact JSON; throws JsonError for a time that is not a finite number.
        QByteArray encode() const;
        // Throws JsonError when a key is missing or has the wrong type.
        static Request decode(const QByteArray &data);
        bool operator==(const Request &) const = default;
    };

    struct Response {
        struct Clip {
            qint64 first = 0;
            qint64 last = 0;
            QString title;
            bool operator==(const Clip &) const = default;
        };
        QList<Clip> clips; // in the server's order of preference

        QByteArray encode() const;
        // Throws JsonError when a key is missing or has the wrong type, or for non-JSON.
        static Response decode(const QByteArray &data);
        bool operator==(const Response &) const = default;
    };

    ServerReelPicker(ServerAccess access, QUuid lecture, HttpClient session = HttpClient())
        : access_(std::move(access)), lecture_(lecture), session_(std::move(session))
    {
    }

    // The server's proposals in its order, with their titles, not yet checked.
    // Throws TransportError or Cancelled unchanged, BadServerResponse for any
    // status but 200, JsonError for an answer that does not decode.
    QList<Choice> choose(const QList<Sentence> &sentences, const QString &title, CaptionScript script, int count,
                         const CancelToken &cancel = {}) const;

    // The proposals fit for reels, at most count of them, ordered by first: valid
    // indexes, 18 to 65 s long, overlapping neither avoiding nor an earlier
    // proposal in the server's order.
    static QList<Choice> usable(const QList<Choice> &proposals, const QList<Sentence> &sentences, int count,
                                const QList<TimeRange> &avoiding);

    static constexpr double shortest = 18;
    static constexpr double longest = 65;

private:
    ServerAccess access_;
    QUuid lecture_;
    HttpClient session_;
};

} // namespace qs
