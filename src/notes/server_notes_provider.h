#pragma once

#include "library/server_access.h"
#include "notes/notes_provider.h"
#include "platform/http_client.h"
#include "platform/qs_error.h"

#include <QByteArray>
#include <QJsonObject>
#include <QUuid>

namespace qs {

// The notes server answered 200 with something that is not one written
// section per section sent.
class ServerNotesError : public QsError {
public:
    enum class Kind { wrongShape };
    explicit ServerNotesError(Kind kind = Kind::wrongShape);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Has the notes server write every section's heading and key points, in one
// authorised request per class.
class ServerNotesProvider final : public NotesProvider {
public:
    static inline const QString path = QStringLiteral("v1/notes");

    ServerNotesProvider(ServerAccess access, QUuid lecture, HttpClient session = HttpClient())
        : access_(std::move(access)), lecture_(lecture), session_(std::move(session))
    {
    }

    NotesMode mode() const override { return NotesMode::ai; }

    // Throws TransportError unchanged, ServerError for any status but 200,
    // ServerNotesError when the answer has the wrong shape, Cancelled.
    std::vector<WrittenSection> write(const std::vector<SectionText> &sections, const QString &title,
                                      CaptionScript script, const CancelToken &cancel = {}) override;

    // {"lectureId", "title", "script", "sections": [{"start", "end", "text"}]}; the
    // text joins all words, filler words included, with one space.
    static QJsonObject request(const QUuid &lecture, const std::vector<SectionText> &sections, const QString &title,
                               CaptionScript script);
    // Throws ServerNotesError unless body is {"sections": [...]} with exactly expected entries.
    static std::vector<WrittenSection> decode(const QByteArray &body, std::size_t expected);

private:
    ServerAccess access_;
    QUuid lecture_;
    HttpClient session_;
};

} // namespace qs
