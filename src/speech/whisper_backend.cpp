/*
 * Manages the speech models on disk and builds engines from them. A download fetches the
 * checkpoint files, converts them in a temporary folder, loads the result once as a trial and then
 * renames it into place. Creating an engine looks for the encoder weights, downloads if they are
 * absent and allowed to be fetched, and loads the variant with its tokenizer. The presence of
 * those weights is the mark of a finished download, so both the order of steps in the download and
 * the removal of weights after a failed load depend on it.
 */
#include "speech/whisper_backend.h"

#include "speech/hub_download.h"
#include "speech/mel.h"
#include "speech/model_file.h"
#include "speech/tokenizer.h"
#include "speech/whisper_engine.h"
#include "speech/whisper_model.h"

#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace qs::speech {
namespace {

// Used here as a part of the local path and as the answer of repository(). The files themselves
// are fetched from the variant's sourceRepository.
const QString kRepository = QStringLiteral("quillstead/whisper");
const QStringList kCheckpointFiles = {QStringLiteral("config.json"), QStringLiteral("generation_config.json"),
                                      QStringLiteral("tokenizer.json"), QStringLiteral("model.safetensors")};

QString variantFolderOf(const QString &downloadBase, const QString &variant)
{
    return QDir(downloadBase).filePath(QStringLiteral("models/%1/%2").arg(kRepository, variant));
}

ModelVariant requireVariant(const QString &identifier)
{
    // Turns an unknown identifier into an error before any folder is touched or anything is
    // fetched.
    const auto v = findVariant(identifier);
    if (!v)
        throw QsError(QStringLiteral("\"%1\" is not a speech model this engine knows.").arg(identifier));
    return *v;
}

// The three weight bundles: removing them makes the variant count as not downloaded.
void removeWeights(const QString &variantFolder)
{
    // The first path component is the bundle's own folder, so "x/y/z" removes "x" with all its
    // contents. Other files in the variant folder stay.
    for (const QString &file : {audioEncoderWeights(), textDecoderWeights(), melSpectrogramWeights()})
        QDir(QDir(variantFolder).filePath(file.section(QLatin1Char('/'), 0, 0))).removeRecursively();
}

} // namespace

const std::vector<ModelVariant> &knownVariants()
{
    // The identifier is also the name of the folder on disk, so renaming one makes copies that
    // were already downloaded count as absent.
    static const std::vector<ModelVariant> variants = {
        {QStringLiteral("openai_whisper-small"), QStringLiteral("openai/whisper-small"), WeightStorage::Int8Decoder},
        {QStringLiteral("openai_whisper-large-v3-v20240930_626MB"), QStringLiteral("openai/whisper-large-v3-turbo"),
         WeightStorage::Int8},
    };
    return variants;
}

std::optional<ModelVariant> findVariant(const QString &identifier)
{
    for (const auto &v : knownVariants())
        if (v.identifier == identifier)
            return v;
    return std::nullopt;
}

QString tokenizerPath(const QString &tokenizerFolder, const QString &sourceRepository)
{
    // The path depends on the source checkpoint and not on the variant, so variants made from the
    // same checkpoint would share one tokenizer file.
    return QDir(tokenizerFolder).filePath(QStringLiteral("models/%1/tokenizer.json").arg(sourceRepository));
}

WhisperBackend::WhisperBackend(QUrl hub) : hub_(hub.isEmpty() ? defaultHub() : std::move(hub)) {}

QUrl WhisperBackend::defaultHub() { return QUrl(QStringLiteral("https://huggingface.co")); }

QString WhisperBackend::repository() const { return kRepository; }

void WhisperBackend::download(const DownloadRequest &request)
{
    const ModelVariant variant = requireVariant(request.variant);
    // An address in the request goes before the one given to the constructor.
    const QUrl hub = request.hub.isEmpty() ? hub_ : request.hub;
    const QString target = variantFolderOf(request.downloadBase, variant.identifier);
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent))
        throw FileError(QStringLiteral("The folder for speech models cannot be created."), parent);
    // Everything lands in a temporary folder beside the variant folder first, so
    // an interrupted download leaves nothing that counts as downloaded.
    QTemporaryDir work(QDir(parent).filePath(QStringLiteral(".download-XXXXXX")));
    if (!work.isValid())
        throw FileError(QStringLiteral("The folder for speech models cannot be written to."),
                        parent + QStringLiteral(": ") + work.errorString());
    const QString checkpoint = work.filePath(QStringLiteral("checkpoint"));
    const QString converted = work.filePath(QStringLiteral("variant"));
    QDir().mkpath(checkpoint);
    // The request's callback may be unset, so calls go through this check.
    auto progress = [&](double f) {
        if (request.progress)
            request.progress(f);
    };
    downloadRepositoryFiles(hub, variant.sourceRepository, kCheckpointFiles, checkpoint, progress, request.cancel);
    // Conversion is not handed the cancel token, so cancelling is checked right before and right
    // after it. A cancel during conversion takes effect only when that step is over.
    request.cancel.throwIfCancelled();
    convertCheckpoint(checkpoint, converted, variant.storage);
    request.cancel.throwIfCancelled();
    // A trial load: a variant that does not load never counts as downloaded.
    const QString tokenizerFile = QDir(checkpoint).filePath(QStringLiteral("tokenizer.json"));
    // The engine is thrown away at once; what counts is that loading did not throw. It runs before
    // anything is put in its final place, so a failure leaves an earlier download as it was.
    loadWhisperEngine(converted, tokenizerFile, 1);

    QByteArray tokenizerBytes;
    if (!readWholeFile(tokenizerFile, tokenizerBytes))
        throw FileError(QStringLiteral("The downloaded tokenizer cannot be read."));
    // The tokenizer is written before the variant folder appears. In the other order, an
    // interruption between the two would leave weights that count as downloaded with no tokenizer
    // beside them.
    const QString tokenizerTarget = tokenizerPath(request.downloadBase, variant.sourceRepository);
    if (!QDir().mkpath(QFileInfo(tokenizerTarget).absolutePath()))
        throw FileError(QStringLiteral("The folder of the speech model's tokenizer cannot be created."),
                        tokenizerTarget);
    writeFileAtomically(tokenizerTarget, tokenizerBytes);
    // A rename does not replace an existing folder, so the old variant first moves into the
    // temporary folder and is deleted along with it when the function ends.
    if (QFileInfo::exists(target)) {
        const QString aside = work.filePath(QStringLiteral("old"));
        if (!QDir().rename(target, aside))
            throw FileError(QStringLiteral("The old files of %1 cannot be replaced.").arg(variant.identifier));
    }
    // The weights appear under their final name in one step, so create() does not find a
    // half-written variant. The temporary folder shares the parent directory, which keeps this a
    // plain rename rather than a copy.
    if (!QDir().rename(converted, target))
        throw FileError(QStringLiteral("The speech model cannot be put into its folder."), target);
    progress(1.0);
}

std::unique_ptr<SpeechEngine> WhisperBackend::create(const EngineConfiguration &configuration)
{
    const ModelVariant variant = requireVariant(configuration.model);
    const QString folder = configuration.modelFolder.isEmpty()
                               ? variantFolderOf(configuration.downloadBase, variant.identifier)
                               : configuration.modelFolder;
    const QString tokenizerFolder =
        configuration.tokenizerFolder.isEmpty() ? configuration.downloadBase : configuration.tokenizerFolder;
    // Testing one bundle is enough because download() moves the whole variant folder at once and
    // removeWeights() takes this bundle away too.
    if (configuration.download && !QFileInfo::exists(QDir(folder).filePath(audioEncoderWeights()))) {
        DownloadRequest request;
        request.variant = variant.identifier;
        request.downloadBase = configuration.downloadBase;
        download(request);
    }
    // With loading switched off the call serves only to fetch the files, and callers must expect a
    // null engine.
    if (!configuration.load)
        return nullptr;
    try {
        // A missing or damaged tokenizer raises ModelError as well, so it also leads to the
        // weights being removed. Other errors, such as a FileError from a file that cannot be
        // opened, pass through and leave the files in place.
        return loadWhisperEngine(folder, tokenizerPath(tokenizerFolder, variant.sourceRepository));
    } catch (const ModelError &) {
        // A model that does not load is fetched again on the next run.
        removeWeights(folder);
        throw;
    }
}

std::unique_ptr<SpeechBackend> makeWhisperBackend(QUrl hub) { return std::make_unique<WhisperBackend>(std::move(hub)); }

std::unique_ptr<SpeechEngine> loadWhisperEngine(const QString &variantFolder, const QString &tokenizerFile, int threads)
{
    const QDir dir(variantFolder);
    auto model = WhisperModel::load(dir.filePath(audioEncoderWeights()), dir.filePath(textDecoderWeights()));
    const auto melFile = ModelFile::open(dir.filePath(melSpectrogramWeights()), QStringLiteral("mel-spectrogram"));
    auto mel = MelFrontEnd::load(*melFile);
    auto tokenizer = Tokenizer::load(tokenizerFile);
    // The tokenizer's size is its highest id plus one, so this check makes sure its ids all fall
    // within the decoder's vocabulary. A smaller tokenizer is accepted.
    if (tokenizer->size() > model->dimensions().vocabulary)
        throw ModelError(QStringLiteral("The speech model's tokenizer does not fit its decoder."));
    return std::make_unique<WhisperEngine>(std::move(model), std::move(mel), std::move(tokenizer), threads);
}

} // namespace qs::speech
