#pragma once

#include "platform/cancel_token.h"

#include <QString>

#include <vector>

namespace qs {

// Reads the sound of a movie the way the speech engine takes it.
namespace AudioSamples {

inline constexpr int kSampleRate = 16000;

// Every audio track of the movie mixed into one mono stream of 32-bit floats
// at 16000 samples per second, covering the whole sound. Throws
// WhisperServiceError (unreadable when the file cannot be read as a movie,
// noSound when it has no audio track or no sample), Cancelled between buffers.
std::vector<float> load(const QString &movie, const CancelToken &cancel = {});

} // namespace AudioSamples

} // namespace qs
