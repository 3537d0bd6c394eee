#pragma once

#include "library/processing_services.h"
#include "speech/speech_engine.h"

#include <QUrl>

#include <memory>

namespace qs {

// The application's transcription service: downloads the chosen speech model
// when it is missing, loads a fresh engine for every run and turns a movie into
// timed words in the Hinglish and Hindi caption scripts, or into English.
class WhisperService : public TranscriptionService {
public:
    // hub: the model hub downloads come from; empty for the backend's own.
    explicit WhisperService(std::shared_ptr<speech::SpeechBackend> backend,
                            QString translationModel = QStringLiteral("openai_whisper-small"), QUrl hub = {});

    // False for unknown identifiers and when any of the three weight files is missing.
    bool isDownloaded(const QString &model) const override;
    Transcript transcribe(const QString &movie, const QString &model, const StageProgress &progress,
                          const CancelToken &cancel) override;
    QList<TranscriptWord> translate(const QString &movie, const StageProgress &progress,
                                    const CancelToken &cancel) override;
    QString translationModel() const override { return translationModel_; }

    // The variant folder of a model identifier.
    QString variantFolder(const QString &model) const;

private:
    QList<TranscriptWord> words(const std::vector<float> &samples, const QString &model, speech::Task task,
                                const std::optional<QString> &language, const StageProgress &progress,
                                const CancelToken &cancel) const;

    std::shared_ptr<speech::SpeechBackend> backend_;
    const QString translationModel_;
    const QUrl hub_;
};

} // namespace qs
