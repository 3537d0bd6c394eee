#pragma once

#include "capture/event_log_document.h"
#include "library/lecture.h"
#include "library/lecture_meta.h"
#include "library/transcript.h"
#include "reels/render_plan.h"

#include <QList>
#include <QString>

#include <optional>

namespace qs {

// What the renderer needs of one recorded class, and the render plans made from it.
class ClassMaterial {
public:
    // The options of the full edited video, filled from the settings.
    struct FullOptions {
        bool cutFillers = true;
        double speed = defaultSpeed;  // speed of sped-up silent writing
        bool burnInCaptions = true;
        double captionScale = 1;
        CaptionScript script = CaptionScript::hinglish;

        bool operator==(const FullOptions &) const = default;
    };

    // The silent-writing speed used when the one asked for is not a finite number above 1.
    static constexpr double defaultSpeed = 2.0;
    static inline const QString eventsName = QStringLiteral("events.json");

    ClassMaterial(QString movie, double duration, std::optional<Transcript> transcript = std::nullopt,
                  std::optional<EventLogDocument> events = std::nullopt, bool drawsPointer = false);
    // Loads a lecture folder; a missing or unreadable transcript or input log is absent.
    ClassMaterial(const QString &folder, const LectureMeta &meta);

    QString movie;
    double duration = 0; // the class's length as its metadata records it
    std::optional<Transcript> transcript;
    std::optional<EventLogDocument> events;
    bool drawsPointer = false;

    // The class length of whole-class ranges: at least 0.1 s.
    double length() const;
    // The words of speech: Hinglish, else Hindi, else none.
    QList<TranscriptWord> spoken() const;

    EditTimeline fullTimeline(bool cutFillers, double speed) const;
    RenderPlan full(const FullOptions &options) const;
    RenderPlan reel(TimeRange range, const std::optional<QString> &title, CaptionScript script,
                    double captionScale) const;
    // SubRip text of the captions on that timeline; empty without captions.
    QString subtitles(CaptionScript script, const EditTimeline &timeline) const;

    // A speed that is not a finite number above 1 gives defaultSpeed.
    static double checkedSpeed(double speed);

private:
    std::optional<CaptionTrack> captions(CaptionScript script, const EditTimeline &timeline, TimeRange range) const;
    std::vector<Stroke> strokes() const;
};

} // namespace qs
