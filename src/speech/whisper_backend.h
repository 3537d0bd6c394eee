#pragma once

#include "speech/converter.h"
#include "speech/speech_engine.h"

#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace qs::speech {

// A model identifier the engine accepts and the public checkpoint it is made from.
struct ModelVariant {
    QString identifier;       // "openai_whisper-small"
    QString sourceRepository; // the checkpoint's "owner/name" on the model hub
    WeightStorage storage;
};
const std::vector<ModelVariant> &knownVariants();
std::optional<ModelVariant> findVariant(const QString &identifier);

// The Whisper-family engine: downloads public checkpoints from a model hub,
// converts them into its own weight files and decodes with its own kernels.
class WhisperBackend : public SpeechBackend {
public:
    // hub: the model hub's address; empty: defaultHub().
    explicit WhisperBackend(QUrl hub = {});

    static QUrl defaultHub();

    QString repository() const override;
    void download(const DownloadRequest &request) override;
    std::unique_ptr<SpeechEngine> create(const EngineConfiguration &configuration) override;

private:
    QUrl hub_;
};

std::unique_ptr<SpeechBackend> makeWhisperBackend(QUrl hub = {});

// Where the tokenizer of a checkpoint is kept inside a tokenizer folder.
QString tokenizerPath(const QString &tokenizerFolder, const QString &sourceRepository);

// An engine straight from a variant folder and a tokenizer file. threads 0:
// the machine's cores, at most eight. Throws ModelError.
std::unique_ptr<SpeechEngine> loadWhisperEngine(const QString &variantFolder, const QString &tokenizerFile,
                                                int threads = 0);

} // namespace qs::speech
