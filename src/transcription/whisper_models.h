#pragma once

#include "platform/qs_error.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qs::speech {
class SpeechBackend;
class SpeechEngine;
struct EngineConfiguration;
} // namespace qs::speech

namespace qs {

// A model identifier that is none of the known variants.
class UnknownModelError : public QsError {
public:
    explicit UnknownModelError(const QString &model);
};

// The speech-models folder and the variant folders inside it.
namespace WhisperModels {

inline constexpr auto kSmall = "openai_whisper-small";
inline constexpr auto kLargeV3 = "openai_whisper-large-v3-v20240930_626MB";

// The identifiers accepted anywhere a model is named.
const QStringList &knownModels();
bool isKnown(const QString &model);
// Throws UnknownModelError for anything else.
void requireKnown(const QString &model);

// The data folder + "Quillstead/models"; computed on every call.
QString modelsFolder();
// modelsFolder/models/<repository>/<model>.
QString variantFolder(const QString &modelsFolder, const QString &repository, const QString &model);

// The weight files that mark a variant as downloaded, in the order they are looked for.
const QStringList &weightFiles();

// True when every weight file exists; stops at the first missing one.
bool hasWeights(const QString &variantFolder);

// A known model whose variant folder under the models folder has every weight file.
bool isDownloaded(const QString &repository, const QString &model);

// Creates an engine from the configuration. When the variant's files are
// damaged (a model-format error or a failed checksum) the variant folder is
// removed, so the next run downloads it again; any other failure (memory, a
// busy disk, the network) keeps the download. Rethrows what the backend threw.
std::unique_ptr<speech::SpeechEngine> createEngine(speech::SpeechBackend &backend,
                                                   const speech::EngineConfiguration &configuration,
                                                   const QString &variantFolder);

} // namespace WhisperModels

} // namespace qs
