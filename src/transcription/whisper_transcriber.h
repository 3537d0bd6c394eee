#pragma once

#include "platform/cancel_token.h"
#include "speech/speech_engine.h"

#include <QString>

#include <memory>
#include <optional>

namespace qs {

// What one movie said, as one line, with timing figures.
struct Transcription {
    QString text;                  // the words joined by single spaces
    double audioSeconds = 0;       // the length of the movie's sound
    double processingSeconds = 0;  // wall-clock seconds spent decoding
};

// A plain transcriber for single movies: one model, loaded once, no progress,
// no caption scripts, fillers or pauses. The engine downloads the model itself.
class WhisperTranscriber {
public:
    // The same folder as the transcription service's models folder.
    static QString modelsDirectory();

    // Creates the models folder, lets the backend download the model when it
    // is missing, and loads it. Throws UnknownModelError, the file system's or
    // the engine's errors.
    static std::unique_ptr<WhisperTranscriber> create(std::shared_ptr<speech::SpeechBackend> backend,
                                                      const QString &model,
                                                      std::optional<QString> language = std::nullopt);

    // Throws WhisperServiceError, the engine's errors and Cancelled.
    Transcription transcribe(const QString &movie, const CancelToken &cancel = {});

    WhisperTranscriber(std::unique_ptr<speech::SpeechEngine> whisper, std::optional<QString> language);

private:
    std::unique_ptr<speech::SpeechEngine> whisper_;
    const std::optional<QString> language_;
};

} // namespace qs
