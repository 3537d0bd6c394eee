/*
 * Downloads speech models from a server on the local machine and checks what ends up on disk,
 * after success as well as after failure. Each test with a server first has a tool generate a
 * model, then starts the server on that folder and sends the backend a request with the address
 * the server printed. Success is judged by the three weight files of a variant and by the absence
 * of temporary download folders.
 */
#include "speech_test_support.h"

#include "speech/hub_download.h"
#include "speech/whisper_backend.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace qs::speech;

namespace {

// The variant name has an underscore where the hub has a slash: the same model is served as
// openai/whisper-small.
const QString kSmall = QStringLiteral("openai_whisper-small");

// The local model hub: hub_server.py on 127.0.0.1, stopped with the fixture.
class HubServer {
public:
    // Blocks for up to 20 s until the server prints its address, which is known only then. If
    // nothing arrives, the address stays empty and therefore invalid. The extra arguments make the
    // server misbehave in a chosen way.
    explicit HubServer(const QString &root, const QStringList &extra = {})
    {
        process_.start(QStringLiteral(QS_SPEECH_PYTHON),
                       QStringList{QDir(QStringLiteral(QS_SPEECH_TOOLS)).filePath("hub_server.py"), root} + extra);
        if (process_.waitForReadyRead(20000))
            url_ = QUrl(QString::fromUtf8(process_.readLine()).trimmed());
    }
    ~HubServer()
    {
        // Waiting after the kill makes sure the child is gone before its QProcess is destroyed.
        process_.kill();
        process_.waitForFinished(5000);
    }
    const QUrl &url() const { return url_; }

private:
    QProcess process_;
    QUrl url_;
};

// One temporary folder with two sides: "hub" is what the server offers, "models" is where
// downloads go. Neither subfolder exists until something creates it.
struct Hub {
    QTemporaryDir dir;
    QString root() const { return dir.filePath("hub"); }
    QString models() const { return dir.filePath("models"); }
    // The download base is followed by "models/", the repository and the variant, so the path ends
    // in models/models/quillstead/whisper/openai_whisper-small.
    QString variantFolder(const QString &v = kSmall) const
    {
        return QDir(models()).filePath("models/quillstead/whisper/" + v);
    }
    // True only when all three weight files exist; their content is not looked at.
    bool downloaded(const QString &v = kSmall) const
    {
        for (const QString &f : {audioEncoderWeights(), textDecoderWeights(), melSpectrogramWeights()})
            if (!QFileInfo::exists(QDir(variantFolder(v)).filePath(f)))
                return false;
        return true;
    }
    // Nothing of an unfinished download is left beside the variants.
    bool noLeftovers() const
    {
        // The names start with a dot, so the Hidden flag is needed to see them. If the parent
        // folder was never created there is nothing to iterate, and the answer is true.
        QDirIterator it(QDir(models()).filePath("models/quillstead/whisper"), {".download-*"},
                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        return !it.hasNext();
    }
};

std::unique_ptr<Hub> makeHub()
{
    auto h = std::make_unique<Hub>();
    speechtest::runTool("make_test_model.py", {QDir(h->root()).filePath("openai/whisper-small")});
    return h;
}

// Leaves progress and cancel at their defaults; tests that need them set them afterwards.
DownloadRequest requestFor(const Hub &h, const QUrl &url)
{
    DownloadRequest r;
    r.variant = kSmall;
    r.downloadBase = h.models();
    r.hub = url;
    return r;
}

// Follows a model all the way: download, conversion, loading and a short transcription, then a
// second download over the first.
TEST(SpeechDownload, DownloadsConvertsAndLoads)
{
    auto hub = makeHub();
    HubServer server(hub->root());
    ASSERT_TRUE(server.url().isValid());
    auto backend = makeWhisperBackend();
    EXPECT_EQ(backend->repository(), "quillstead/whisper");
    auto request = requestFor(*hub, server.url());
    std::vector<double> reports;
    request.progress = [&](double f) { reports.push_back(f); };
    backend->download(request);
    EXPECT_TRUE(hub->downloaded());
    EXPECT_TRUE(hub->noLeftovers());
    EXPECT_TRUE(QFileInfo::exists(tokenizerPath(hub->models(), "openai/whisper-small")));
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 0.0);
    EXPECT_EQ(reports.back(), 1.0);
    // Equal neighbours are allowed; progress just must not go backwards.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // The raw checkpoint is not kept in the variant folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(hub->variantFolder()).filePath("model.safetensors")));

    EngineConfiguration config;
    config.model = kSmall;
    config.downloadBase = hub->models();
    config.modelFolder = hub->variantFolder();
    config.tokenizerFolder = hub->models();
    auto engine = backend->create(config);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->sampleRate(), 16000);
    DecodingOptions options;
    options.language = QStringLiteral("en");
    options.sampleLength = 16;
    const auto outcomes = engine->transcribe({speechtest::testSignal(2)}, options, {});
    // An outcome holds either results or an exception, and only the former passes.
    EXPECT_TRUE(std::holds_alternative<std::vector<TranscriptionResult>>(outcomes.at(0)));

    // Downloading again replaces the variant in one step.
    backend->download(requestFor(*hub, server.url()));
    EXPECT_TRUE(hub->downloaded());
    EXPECT_TRUE(hub->noLeftovers());
}

// Four attempts fail in different ways on the same hub folder. Each server lives only in its own
// block, and the folder is checked once at the end, so a trace left by any attempt would show.
TEST(SpeechDownload, FailedOrCancelledDownloadsLeaveTheVariantMissing)
{
    auto hub = makeHub();
    auto backend = makeWhisperBackend();
    {
        SCOPED_TRACE("cut halfway");
        HubServer server(hub->root(), {"--cut-after", "200000"});
        EXPECT_THROW(backend->download(requestFor(*hub, server.url())), DownloadError);
    }
    {
        SCOPED_TRACE("wrong checksum");
        HubServer server(hub->root(), {"--wrong-hash"});
        EXPECT_THROW(backend->download(requestFor(*hub, server.url())), DownloadError);
    }
    {
        SCOPED_TRACE("cancelled during the transfer");
        HubServer server(hub->root());
        qs::CancelSource source;
        auto request = requestFor(*hub, server.url());
        request.cancel = source.token();
        // The first report is 0.0, as the successful download shows, so waiting for a value above
        // 0 cancels after progress has been made. Cancelling gives its own exception type, not a
        // DownloadError.
        request.progress = [&](double f) {
            if (f > 0)
                source.cancel();
        };
        EXPECT_THROW(backend->download(request), qs::Cancelled);
    }
    {
        SCOPED_TRACE("no such repository");
        // The served folder is one level too deep, so openai/whisper-small cannot be found below
        // it.
        HubServer server(QDir(hub->root()).filePath("openai"));
        EXPECT_THROW(backend->download(requestFor(*hub, server.url())), DownloadError);
    }
    EXPECT_FALSE(hub->downloaded());
    EXPECT_TRUE(hub->noLeftovers());
}

// Needs neither a model nor a server, since the requests are refused beforehand.
TEST(SpeechDownload, RefusesUnknownVariantsAndUnsafeAddresses)
{
    auto hub = std::make_unique<Hub>();
    auto backend = makeWhisperBackend();
    auto request = requestFor(*hub, QUrl("http://127.0.0.1:9"));
    request.variant = QStringLiteral("../../evil");
    EXPECT_THROW(backend->download(request), qs::QsError);
    // The variant name is rejected before any folder is created.
    EXPECT_FALSE(QFileInfo::exists(hub->models()));
    struct Case {
        const char *url;
        bool allowed;
    };
    for (const Case &c : {Case{"https://huggingface.co", true}, Case{"http://127.0.0.1:8000", true},
                          Case{"http://[::1]:8000", true}, Case{"http://localhost:8000", true},
                          Case{"http://example.com", false}, Case{"http://10.0.0.1", false}, Case{"ftp://127.0.0.1", false},
                          Case{"file:///tmp", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isAllowedHubAddress(QUrl(c.url)), c.allowed);
    }
    // The variant is valid again, so the address alone is the reason for the exception.
    request.variant = kSmall;
    request.hub = QUrl("http://example.com");
    EXPECT_THROW(backend->download(request), DownloadError);

    // Nothing of this model has been downloaded, so creating an engine for it must throw.
    EngineConfiguration config;
    config.model = QStringLiteral("openai_whisper-tiny");
    config.downloadBase = hub->models();
    EXPECT_THROW(backend->create(config), qs::QsError);
}

TEST(SpeechDownload, AModelThatDoesNotLoadIsRemoved)
{
    auto hub = makeHub();
    HubServer server(hub->root());
    auto backend = makeWhisperBackend();
    backend->download(requestFor(*hub, server.url()));
    ASSERT_TRUE(hub->downloaded());
    // The decoder file still exists but holds just three numbers, so downloaded() would stay true
    // and only loading can find the damage. After the failed create() the variant must count as
    // missing, which lets it be downloaded again.
    speechtest::writeFloats(QDir(hub->variantFolder()).filePath(textDecoderWeights()), {1, 2, 3});
    EngineConfiguration config;
    config.model = kSmall;
    config.downloadBase = hub->models();
    config.modelFolder = hub->variantFolder();
    config.tokenizerFolder = hub->models();
    EXPECT_THROW(backend->create(config), qs::QsError);
    EXPECT_FALSE(hub->downloaded());
}

} // namespace
