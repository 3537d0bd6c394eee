#pragma once

#include "capture/input_event.h"
#include "capture/stroke.h"

#include <QString>

#include <vector>

namespace qs {

// "events.json": the input log of one recording, in video time.
struct EventLogDocument {
    static constexpr int currentVersion = 1;

    // Pixel size of the recorded movie.
    struct Capture {
        int width = 0;
        int height = 0;
        bool operator==(const Capture &) const = default;
    };

    int version = currentVersion;
    Capture capture;
    std::vector<InputEvent> events; // arrival order

    EventLogDocument() = default;
    EventLogDocument(Capture capture, std::vector<InputEvent> events)
        : capture(capture), events(std::move(events)) {}

    bool operator==(const EventLogDocument &) const = default;

    QJsonObject toJson() const;
    // Throws JsonError when a required key is missing or a value is unknown.
    static EventLogDocument fromJson(const QJsonObject &object);

    // Compact, sorted keys, written atomically. Throws FileError or JsonError.
    void write(const QString &path) const;
    // The largest log read: about 20 hours of moves at the thinned rate.
    static constexpr qint64 kMaxBytes = qint64(256) << 20;

    // Throws FileError when the file can't be read (also when it is no regular
    // file or larger than kMaxBytes), JsonError when it doesn't decode.
    static EventLogDocument read(const QString &path);

    std::vector<Stroke> strokes() const { return qs::strokes(events); }
};

} // namespace qs
