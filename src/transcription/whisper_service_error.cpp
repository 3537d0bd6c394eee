/*
 * Gives each failure kind the sentence its error shows; a value outside the enumerators yields an
 * empty string.
 */
#include "transcription/whisper_service_error.h"

namespace qs {

QString WhisperServiceError::description(Kind kind)
{
    switch (kind) {
    case Kind::noSound:
        return QStringLiteral("This recording has no sound, so there is nothing to transcribe.");
    case Kind::unreadable:
        return QStringLiteral("The sound in this recording couldn't be read.");
    }
    return {};
}

} // namespace qs
