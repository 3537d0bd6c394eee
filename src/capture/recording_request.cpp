/*
 * Builds the paths of a recording's two files inside its folder and the message for each reason a
 * start is refused.
 */
#include "capture/recording_request.h"

#include <QDir>

namespace qs {

QString RecordingRequest::movieURL() const
{
    return QDir(folder).filePath(QStringLiteral("original.mov"));
}

QString RecordingRequest::eventsURL() const
{
    return QDir(folder).filePath(QStringLiteral("events.json"));
}

// The base class gets the sentence; the case is kept beside it for comparing and hashing.
RecordingError::RecordingError(Case which) : QsError(description(which)), which_(which) {}

QString RecordingError::description(Case which)
{
    switch (which) {
    case Case::screenPermission:
        return QStringLiteral("Quillstead needs Screen Recording permission first.");
    case Case::sourceMissing:
        return QStringLiteral("That screen or window isn't available any more. Choose another one.");
    case Case::microphoneMissing:
        return QStringLiteral("That microphone isn't available. Choose another one.");
    case Case::diskFull:
        return QStringLiteral("There's less than 1 GB free. Free some space, then record.");
    }
    // With no default label, compilers can warn when a new case lacks its sentence.
    return {};
}

} // namespace qs
