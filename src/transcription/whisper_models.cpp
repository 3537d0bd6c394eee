/*
 * Works out where speech models lie on disk, tells whether a variant is there, and creates
 * engines. An identifier is checked against a short list and turned into a folder path; the
 * presence of three weight files in that folder counts as downloaded. Damage inside those files
 * shows only when createEngine has the backend read them; it then deletes the folder, which makes
 * isDownloaded false again.
 */
#include "transcription/whisper_models.h"

#include "speech/hub_download.h"
#include "speech/model_file.h"
#include "speech/speech_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qs {

UnknownModelError::UnknownModelError(const QString &model)
    : QsError(QStringLiteral("“%1” isn't a speech model this app knows.").arg(model))
{
}

namespace WhisperModels {

const QStringList &knownModels()
{
    static const QStringList models{QString::fromLatin1(kSmall), QString::fromLatin1(kLargeV3)};
    return models;
}

bool isKnown(const QString &model) { return knownModels().contains(model); }

void requireKnown(const QString &model)
{
    if (!isKnown(model))
        throw UnknownModelError(model);
}

QString modelsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Quillstead/models"));
}

QString variantFolder(const QString &modelsFolder, const QString &repository, const QString &model)
{
    // The full path holds “models” twice: once at the end of modelsFolder and once from the prefix
    // added here.
    return QDir(modelsFolder).filePath(QStringLiteral("models/") + repository + QLatin1Char('/') + model);
}

const QStringList &weightFiles()
{
    static const QStringList files{
        QStringLiteral("AudioEncoder.mlmodelc/weights/weight.bin"),
        QStringLiteral("TextDecoder.mlmodelc/weights/weight.bin"),
        QStringLiteral("MelSpectrogram.mlmodelc/weights/weight.bin"),
    };
    return files;
}

bool hasWeights(const QString &variantFolder)
{
    // Only existence is tested, not size or content.
    const QDir folder(variantFolder);
    for (const QString &file : weightFiles())
        if (!QFileInfo(folder.filePath(file)).isFile())
            return false;
    return true;
}

bool isDownloaded(const QString &repository, const QString &model)
{
    // The identifier is tested first, so no path is built from an unknown one.
    return isKnown(model) && hasWeights(variantFolder(modelsFolder(), repository, model));
}

std::unique_ptr<speech::SpeechEngine> createEngine(speech::SpeechBackend &backend,
                                                   const speech::EngineConfiguration &configuration,
                                                   const QString &variantFolder)
{
    try {
        return backend.create(configuration);
    } catch (const speech::ModelError &) {
        // The bare throw after the removal passes on the same exception object, so callers still
        // see its own type.
        QDir(variantFolder).removeRecursively();
        throw;
    } catch (const speech::ChecksumError &) {
        QDir(variantFolder).removeRecursively();
        throw;
    }
}

} // namespace WhisperModels

} // namespace qs
