#pragma once

#include "platform/cancel_token.h"
#include "platform/qs_error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace qs {

// One HTTP exchange as the maker's server clients describe it. Bodies are JSON.
struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    std::chrono::milliseconds timeout{60000}; // whole exchange, from sending to the last byte
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 maxAnswerBytes = 16 * 1024 * 1024; // a longer answer is dropped as a transport failure

    std::optional<QByteArray> header(const QByteArray &name) const; // case-insensitive
    void setHeader(const QByteArray &name, const QByteArray &value); // replaces any earlier value
    // Compact JSON (write numbers with json::number, so none is NaN) and its content type.
    void setJsonBody(const QJsonObject &object);
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// The exchange did not produce an HTTP answer: no network, the server could not
// be reached, the time-out ran out, the answer was too long or the address was refused.
class TransportError : public QsError {
public:
    enum class Kind { Offline, Unreachable };
    explicit TransportError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// https anywhere; plain http only to a loopback address. Nothing else is ever sent.
bool isAllowedServerUrl(const QUrl &url);

// True when some interface other than loopback is up with a routable address.
bool networkIsUp();

// Sends one request and waits for the whole answer on the calling thread (it runs
// its own event loop, so call it from a worker thread, never from the GUI thread
// of a running window). Any HTTP status is an answer; redirects are not followed;
// TLS peers are always verified. Throws TransportError, or Cancelled when the
// token is cancelled before the answer is complete.
class HttpClient {
public:
    HttpClient();
    // networkUp decides between TransportError::Kind::Offline and Unreachable after a failure.
    explicit HttpClient(std::function<bool()> networkUp);

    HttpResponse send(const HttpRequest &request, const CancelToken &cancel = {}) const;

private:
    std::function<bool()> networkUp_;
};

} // namespace qs
