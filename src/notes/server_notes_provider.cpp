/*
 * Has the notes server write the sections' headings and key points. write() turns the sections
 * into a JSON body, posts it and waits for the answer, which decode() turns back into one
 * WrittenSection per section sent. Sections carry no identifier, so request and answer are matched
 * by position alone.
 */
#include "notes/server_notes_provider.h"

#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace qs {

ServerNotesError::ServerNotesError(Kind kind)
    : QsError(QStringLiteral("The notes server sent something unexpected.")), kind_(kind)
{
}

QJsonObject ServerNotesProvider::request(const QUuid &lecture, const std::vector<SectionText> &sections,
                                         const QString &title, CaptionScript script)
{
    QJsonArray list;
    // A section without words is still sent, with an empty text, so that the positions and the
    // count stay aligned with the answer.
    for (const SectionText &section : sections) {
        QStringList words;
        for (const TranscriptWord &word : section.words)
            words << word.text;
        list.append(QJsonObject{{QStringLiteral("start"), json::number(section.start)},
                                {QStringLiteral("end"), json::number(section.end)},
                                {QStringLiteral("text"), words.join(QLatin1Char(' '))}});
    }
    return {{QStringLiteral("lectureId"), uuidText(lecture)},
            {QStringLiteral("title"), title},
            {QStringLiteral("script"), rawValue(script)},
            {QStringLiteral("sections"), list}};
}

std::vector<WrittenSection> ServerNotesProvider::decode(const QByteArray &body, std::size_t expected)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ServerNotesError();
    std::vector<WrittenSection> written;
    try {
        const QJsonArray sections = json::requireArray(document.object(), QStringLiteral("sections"));
        for (qsizetype i = 0; i < sections.size(); ++i)
            written.push_back(WrittenSection::fromJson(json::objectAt(sections, i)));
    } catch (const JsonError &) {
        throw ServerNotesError();
    }
    // With five sections sent and four answered, nothing shows which one is absent, so the whole
    // answer is rejected.
    if (written.size() != expected)
        throw ServerNotesError();
    return written;
}

std::vector<WrittenSection> ServerNotesProvider::write(const std::vector<SectionText> &sections, const QString &title,
                                                       CaptionScript script, const CancelToken &cancel)
{
    HttpRequest request = access_.request(path, "POST");
    request.timeout = kLongRequestTimeout;
    // The local variable request hides the method of that name, hence the qualified call.
    request.setJsonBody(ServerNotesProvider::request(lecture_, sections, title, script));
    const HttpResponse response = session_.send(request, cancel);
    // Any status but 200, other success codes included, is thrown as a ServerError before the body
    // is decoded as notes.
    if (response.status != 200)
        throw ServerError::fromAnswer(response.status, response.body);
    return decode(response.body, sections.size());
}

} // namespace qs
