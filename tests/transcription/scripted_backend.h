#pragma once

#include "scripted_engine.h"

#include "speech/model_file.h"
#include "transcription/whisper_models.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace qstest {

// A speech backend whose downloads and loads a test writes down; the model hub
// cannot be reached from tests of the service.
class ScriptedBackend : public qs::speech::SpeechBackend {
    // What the caller owns: it forwards to an engine the backend keeps.
    class Forwarding : public qs::speech::SpeechEngine {
    public:
        explicit Forwarding(std::shared_ptr<ScriptedEngine> engine) : engine_(std::move(engine)) {}
        QString detectLanguage(const std::vector<float> &samples) override { return engine_->detectLanguage(samples); }
        std::vector<qs::speech::Outcome> transcribe(const std::vector<std::vector<float>> &arrays,
                                                    const qs::speech::DecodingOptions &options,
                                                    const qs::speech::DecodingCallback &callback) override
        {
            return engine_->transcribe(arrays, options, callback);
        }

    private:
        std::shared_ptr<ScriptedEngine> engine_;
    };

public:
    std::vector<double> downloadReports{0.5, 1.0};
    size_t weightFilesWritten = 3;        // how many weight files a download leaves
    bool failDownload = false;
    bool failLoad = false;                // loading throws a model-format error
    std::function<void()> loadFails;      // or throws whatever this throws
    std::function<void(ScriptedEngine &)> prepare; // sets up every engine made

    std::vector<qs::speech::DownloadRequest> downloads;
    std::vector<qs::speech::EngineConfiguration> configurations;
    // Every engine made stays here, so that a test reads what it saw after the run let it go.
    std::vector<std::shared_ptr<ScriptedEngine>> engines;
    ScriptedEngine *lastEngine = nullptr;
    std::function<void()> onCreate;

    QString repository() const override { return QStringLiteral("quillstead/test-models"); }

    void download(const qs::speech::DownloadRequest &request) override
    {
        downloads.push_back(request);
        for (double f : downloadReports)
            if (request.progress)
                request.progress(f);
        if (failDownload)
            throw std::runtime_error("the hub is away");
        const QString variant = qs::WhisperModels::variantFolder(request.downloadBase, repository(), request.variant);
        for (size_t i = 0; i < weightFilesWritten; ++i)
            writeWeight(variant, qs::WhisperModels::weightFiles()[qsizetype(i)]);
    }

    std::unique_ptr<qs::speech::SpeechEngine> create(const qs::speech::EngineConfiguration &configuration) override
    {
        configurations.push_back(configuration);
        if (onCreate)
            onCreate();
        if (failLoad)
            throw qs::speech::ModelError(QStringLiteral("the model does not load"));
        if (loadFails)
            loadFails();
        auto engine = std::make_shared<ScriptedEngine>();
        if (prepare)
            prepare(*engine);
        engines.push_back(engine);
        lastEngine = engine.get();
        return std::make_unique<Forwarding>(engine);
    }

    static void writeWeight(const QString &variant, const QString &file)
    {
        const QString path = QDir(variant).filePath(file);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("w") != 1)
            throw std::runtime_error("cannot write a weight file");
    }
};

// Moves the data folder (and so the models folder) into a folder of the test's
// own: tests run with the standard paths' test mode, which lives under HOME.
inline QString useDataFolder(const QString &home)
{
    qputenv("HOME", QFile::encodeName(home));
    return qs::WhisperModels::modelsFolder();
}

} // namespace qstest
