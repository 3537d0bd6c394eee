#pragma once

#include "platform/qs_error.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qs {

// What the recording engine is asked to record.
struct RecordingRequest {
    QString sourceID;                        // "display:N" or "window:N"
    std::optional<QString> microphoneID;     // none records without sound
    QString folder;                          // the lecture folder, already created
    std::optional<QString> excludedBundleID; // whose windows stay out of a display recording
    std::vector<std::uint32_t> includedWindowIDs; // windows of that application kept in the picture
    bool hidesPointer = false;

    QString movieURL() const;  // folder + "original.mov"
    QString eventsURL() const; // folder + "events.json"
};

// What a finished recording reports.
struct RecordingResult {
    double duration = 0;        // seconds of pause-free movie
    bool loggedInput = false;   // "events.json" was written at the stop
    bool pointerHidden = false; // the pointer was left out of the movie
};

// Why a recording couldn't start. Equal when they are the same case.
class RecordingError : public QsError {
public:
    enum class Case { screenPermission, sourceMissing, microphoneMissing, diskFull };

    explicit RecordingError(Case which);

    Case which() const noexcept { return which_; }
    bool operator==(const RecordingError &other) const noexcept { return which_ == other.which_; }

    static QString description(Case which);

private:
    Case which_;
};

inline size_t qHash(const RecordingError &error, size_t seed = 0) noexcept
{
    return static_cast<size_t>(error.which()) ^ seed;
}

} // namespace qs
