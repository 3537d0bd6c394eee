/*
 * Talks to the reel-picking server and sifts its answer. choose() sends the class's sentences as
 * JSON and turns the reply into proposals that refer to sentences by their position in the list
 * sent. Those positions are unchecked until usable() has run with the same sentence list, so the
 * two calls belong together in that order. The encode and decode pairs of each message use the
 * same keys, so both directions of the exchange can be read and written here.
 */
#include "reels/server_reel_picker.h"

#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace qs {

BadServerResponse::BadServerResponse() : QsError(QStringLiteral("The server's answer couldn't be used.")) {}

QByteArray ServerReelPicker::Request::encode() const
{
    // The array keeps the order of the sentences. No index is sent with them, so a line's position
    // is what first and last in the answer refer to.
    QJsonArray lines;
    for (const Line &line : sentences)
        lines.append(QJsonObject{{QStringLiteral("start"), json::number(line.start)},
                                 {QStringLiteral("end"), json::number(line.end)},
                                 {QStringLiteral("text"), line.text}});
    const QJsonObject object{{QStringLiteral("lectureId"), uuidText(lectureId)},
                             {QStringLiteral("title"), title},
                             {QStringLiteral("script"), script},
                             {QStringLiteral("count"), count},
                             {QStringLiteral("sentences"), lines}};
    return json::encode(object, json::Style::Compact);
}

ServerReelPicker::Request ServerReelPicker::Request::decode(const QByteArray &data)
{
    const QJsonObject object = json::parseObject(data);
    Request request;
    request.lectureId = json::requireUuid(object, QStringLiteral("lectureId"));
    request.title = json::requireString(object, QStringLiteral("title"));
    request.script = json::requireString(object, QStringLiteral("script"));
    request.count = json::requireInteger(object, QStringLiteral("count"));
    const QJsonArray lines = json::requireArray(object, QStringLiteral("sentences"));
    // One bad line fails the whole request: a skipped line would shift the index of every later
    // sentence.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = json::objectAt(lines, i);
        request.sentences.append({json::requireNumber(line, QStringLiteral("start")),
                                  json::requireNumber(line, QStringLiteral("end")),
                                  json::requireString(line, QStringLiteral("text"))});
    }
    return request;
}

QByteArray ServerReelPicker::Response::encode() const
{
    QJsonArray list;
    for (const Clip &clip : clips)
        list.append(QJsonObject{{QStringLiteral("first"), clip.first},
                                {QStringLiteral("last"), clip.last},
                                {QStringLiteral("title"), clip.title}});
    return json::encode(QJsonObject{{QStringLiteral("clips"), list}}, json::Style::Compact);
}

ServerReelPicker::Response ServerReelPicker::Response::decode(const QByteArray &data)
{
    const QJsonObject object = json::parseObject(data);
    const QJsonArray list = json::requireArray(object, QStringLiteral("clips"));
    Response response;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject clip = json::objectAt(list, i);
        // The indexes are taken as they come, negative or too large ones included; usable() sorts
        // those out.
        response.clips.append({json::requireInteger(clip, QStringLiteral("first")),
                               json::requireInteger(clip, QStringLiteral("last")),
                               json::requireString(clip, QStringLiteral("title"))});
    }
    return response;
}

QList<Choice> ServerReelPicker::choose(const QList<Sentence> &sentences, const QString &title, CaptionScript script,
                                       int count, const CancelToken &cancel) const
{
    HttpRequest request = access_.request(path, "POST");
    request.timeout = kLongRequestTimeout;
    Request body;
    // The lecture is fixed when the picker is built, while title, script and count come with each
    // call.
    body.lectureId = lecture_;
    body.title = title;
    body.script = rawValue(script);
    body.count = count;
    for (const Sentence &sentence : sentences)
        body.sentences.append({sentence.start(), sentence.end(), sentence.text()});
    request.body = body.encode();

    const HttpResponse response = session_.send(request, cancel);
    // Other success codes such as 204 are refused too, and the body is then not decoded.
    if (response.status != 200)
        throw BadServerResponse();
    QList<Choice> proposals;
    // The loop runs over a member of a temporary Response; binding it to the loop's range keeps
    // the whole object alive until the loop ends.
    for (const Response::Clip &clip : Response::decode(response.body).clips)
        proposals.append({clip.first, clip.last, clip.title});
    return proposals;
}

QList<Choice> ServerReelPicker::usable(const QList<Choice> &proposals, const QList<Sentence> &sentences, int count,
                                       const QList<TimeRange> &avoiding)
{
    // Starts with the ranges to avoid and grows with each accepted proposal, so one overlap test
    // covers both.
    QList<TimeRange> taken = avoiding;
    QList<Choice> result;
    for (const Choice &proposal : proposals) {
        if (result.size() >= count)
            break;
        // Has to come before rangeOf(), which indexes the list without checks.
        if (proposal.first < 0 || proposal.last < 0 || proposal.first >= sentences.size()
            || proposal.last >= sentences.size() || proposal.last < proposal.first)
            continue;
        const TimeRange range = rangeOf(sentences, proposal.first, proposal.last);
        const double length = range.upper - range.lower;
        // These limits are the picker's own 18 and 65 s, wider than the local chooser's 20 and 60:
        // a proposal from 12 s to 31 s lasts 19 s and passes here.
        if (Tolerant::less(length, shortest) || Tolerant::greater(length, longest))
            continue;
        // With 100 to 140 s taken, a proposal from 139 to 170 s is dropped, while one from 140 to
        // 170 s merely touches and stays.
        if (std::any_of(taken.begin(), taken.end(), [&](const TimeRange &t) { return overlaps(range, t); }))
            continue;
        taken.append(range);
        result.append(proposal);
    }
    // Sorting waits until the end because the server's order decides which of two overlapping
    // proposals wins and which ones fit into count.
    std::stable_sort(result.begin(), result.end(), [](const Choice &a, const Choice &b) { return a.first < b.first; });
    return result;
}

} // namespace qs
