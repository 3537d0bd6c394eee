/*
 * Holds the movie path, transcript and input log of a recorded class and turns them into render
 * plans for the whole class or a shorter range, and into subtitle text. Each plan starts with an
 * EditTimeline made from words, pauses and strokes; captions are then moved onto that timeline, so
 * it has to be built first. A missing transcript or log is an ordinary case: the plan is still
 * made, without what depended on it.
 */
#include "reels/class_material.h"

#include "library/lecture_folders.h"
#include "platform/qs_error.h"

#include <QDir>

#include <cmath>

namespace qs {

namespace {

constexpr double kShortestClass = 0.1;
constexpr double kAspectWithoutLog = 1.6;

// An empty word list counts as an absent script, so callers need a single test before falling back
// to another one.
std::optional<QList<TranscriptWord>> nonEmptyWords(const Transcript &transcript, CaptionScript script)
{
    auto words = transcript.wordsFor(script);
    if (!words || words->isEmpty())
        return std::nullopt;
    return words;
}

} // namespace

ClassMaterial::ClassMaterial(QString movie, double duration, std::optional<Transcript> transcript,
                             std::optional<EventLogDocument> events, bool drawsPointer)
    : movie(std::move(movie)), duration(duration), transcript(std::move(transcript)), events(std::move(events)),
      drawsPointer(drawsPointer)
{
}

ClassMaterial::ClassMaterial(const QString &folder, const LectureMeta &meta)
    : movie(QDir(folder).filePath(LectureFolders::movieName)), duration(meta.duration),
      transcript(Transcript::read(folder)), drawsPointer(meta.pointerHidden.value_or(false))
{
    try {
        events = EventLogDocument::read(QDir(folder).filePath(eventsName));
    } catch (const QsError &) {
        events.reset();
    }
}

// A NaN duration also gives the minimum, because the comparison is then false.
double ClassMaterial::length() const { return duration > kShortestClass ? duration : kShortestClass; }

double ClassMaterial::checkedSpeed(double speed) { return std::isfinite(speed) && speed > 1 ? speed : defaultSpeed; }

QList<TranscriptWord> ClassMaterial::spoken() const
{
    if (!transcript)
        return {};
    if (auto words = nonEmptyWords(*transcript, CaptionScript::hinglish))
        return *words;
    return nonEmptyWords(*transcript, CaptionScript::hindi).value_or(QList<TranscriptWord>{});
}

std::vector<Stroke> ClassMaterial::strokes() const { return events ? events->strokes() : std::vector<Stroke>{}; }

EditTimeline ClassMaterial::fullTimeline(bool cutFillers, double speed) const
{
    EditTimeline::Options options{cutFillers, std::nullopt};
    QList<TranscriptPause> pauses;
    // Writing is sped up only when a transcript exists. Without words every long stretch of
    // writing would pass for silent, and speech could be sped up with it.
    if (transcript) {
        options.silentWritingSpeed = checkedSpeed(speed);
        pauses = transcript->pauses;
    }
    return EditTimeline::make({0, length()}, spoken(), pauses, strokes(), options);
}

std::optional<CaptionTrack> ClassMaterial::captions(CaptionScript script, const EditTimeline &timeline,
                                                    TimeRange range) const
{
    if (!transcript)
        return std::nullopt;
    bool english = script == CaptionScript::english;
    auto words = nonEmptyWords(*transcript, script);
    if (!words) {
        // The fallback words are Hinglish, so they are cut like Hinglish words.
        words = nonEmptyWords(*transcript, CaptionScript::hinglish);
        english = false;
    }
    if (!words)
        return std::nullopt;

    QList<TranscriptWord> inRange;
    for (const TranscriptWord &w : *words) {
        // The midpoint decides: for a range starting at 10.0 s, a word from 9.8 to 10.4 is kept
        // (10.1) and one from 9.6 to 10.2 is left out (9.9).
        if (range.contains((w.start + w.end) / 2))
            inRange.append(w);
    }
    if (!english)
        return CaptionTrack(timeline.words(inRange));

    // Translated words are not aligned with the cuts: none is dropped.
    QList<TranscriptWord> moved;
    moved.reserve(inRange.size());
    // A word lying wholly inside a cut ends up with equal start and end times, at the point where
    // the cut was made.
    for (const TranscriptWord &w : inRange)
        moved.append({w.text, timeline.outputTime(w.start), timeline.outputTime(w.end), false});
    return CaptionTrack(moved);
}

QString ClassMaterial::subtitles(CaptionScript script, const EditTimeline &timeline) const
{
    const auto track = captions(script, timeline, {0, length()});
    if (!track)
        return {};
    QList<TranscriptWord> shown;
    for (const CaptionTrack::Line &line : track->lines())
        shown.append(line.words);
    // The caption words already carry output times. They are filed under the requested script even
    // when they came from the Hinglish fallback, so that the srt() call below asks for the same
    // key.
    const Transcript edited(transcript ? transcript->model : QString(), {{script, shown}}, {});
    return edited.srt(script);
}

RenderPlan ClassMaterial::full(const FullOptions &options) const
{
    RenderPlan plan;
    plan.timeline = fullTimeline(options.cutFillers, options.speed);
    if (events) {
        plan.camera = CameraPath::zoomingOnWriting(events->events, events->strokes());
        if (drawsPointer)
            plan.pointer = PointerPath(events->events);
    } else {
        plan.camera = CameraPath::whole();
    }
    if (options.burnInCaptions)
        plan.captions = captions(options.script, plan.timeline, {0, length()});
    plan.captionScale = options.captionScale;
    return plan;
}

RenderPlan ClassMaterial::reel(TimeRange range, const std::optional<QString> &title, CaptionScript script,
                               double captionScale) const
{
    RenderPlan plan;
    const QList<TranscriptPause> pauses = transcript ? transcript->pauses : QList<TranscriptPause>{};
    // No silent-writing speed is passed, so a reel loses fillers and long pauses but plays
    // everything it keeps at normal speed.
    plan.timeline = EditTimeline::make(range, spoken(), pauses, strokes(), {true, std::nullopt});
    // The lower limit of 1 on the height keeps the division defined when the log records a height
    // of zero.
    const double aspect = events ? double(events->capture.width) / std::max(double(events->capture.height), 1.0)
                                 : kAspectWithoutLog;
    plan.camera = CameraPath::following(events ? events->events : std::vector<InputEvent>{}, strokes(), range, aspect);
    if (events && drawsPointer)
        plan.pointer = PointerPath(events->events);
    plan.captions = captions(script, plan.timeline, range);
    plan.size = RenderPlan::reelSize;
    plan.captionScale = captionScale;
    plan.title = title;
    return plan;
}

} // namespace qs
