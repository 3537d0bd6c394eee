#pragma once

#include "platform/qs_error.h"

#include <QString>
#include <QStringList>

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

} // namespace WhisperModels

} // namespace qs
