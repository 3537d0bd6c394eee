// What a teacher reads when something goes wrong is a sentence of this app:
// never a library's function, the system's error words or a parser's message.
#include "app_fakes.h"
#include "board_movie.h"

#include "accounts/account_client.h"
#include "accounts/secret_store.h"
#include "library/lecture_folders.h"
#include "notes/board_snapshots.h"
#include "notes/server_notes_provider.h"
#include "platform/atomic_file.h"
#include "reels/class_material.h"
#include "reels/movie_player.h"
#include "reels/video_export.h"
#include "server/test_server.h"
#include "speech/hub_download.h"
#include "speech/model_file.h"
#include "speech/safetensors.h"
#include "speech/tokenizer.h"
#include "speech/whisper_backend.h"
#include "support/test_support.h"
#include "transcription/audio_samples.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include <sys/mount.h>

namespace {

using namespace qs;

// The words a library or the system would have put in a message.
QStringList rawWords()
{
    QStringList words;
    // glibc answers the gaps in this range, such as 41, with "Unknown error 41". Those are left
    // out here and covered once by the bare phrase added below, which matches them whatever their
    // number.
    for (int code = 1; code < 134; ++code) {
        const QString text = QString::fromLocal8Bit(std::strerror(code));
        if (!text.startsWith(QStringLiteral("Unknown error")))
            words << text;
    }
    words << QStringLiteral("Unknown error") << QStringLiteral("Success");
    // FFmpeg's own codes lie outside the errno range walked above, so their texts have to be asked
    // for one by one.
    for (const int code : {AVERROR_INVALIDDATA, AVERROR_EOF, AVERROR_DEMUXER_NOT_FOUND, AVERROR_DECODER_NOT_FOUND,
                           AVERROR_PATCHWELCOME, AVERROR_BUG, AVERROR_EXTERNAL, AVERROR_UNKNOWN})
        words << QString::fromStdString(av::errorText(code));
    // The parser supplies its own messages for these broken documents, so the list follows the Qt
    // that is linked. A document it accepted would add its text for "no error", hence the check.
    for (const char *json : {"[", "{", "{\"a\":}", "{\"a\" 1}", "{} x", "\"\\q\"", "{\"a\":1,}"}) {
        QJsonParseError error{};
        QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError)
            words << error.errorString();
    }
    words.removeDuplicates();
    return words;
}

// Empty when text is plain, else what gives it away.
QString rawPartOf(const QString &text)
{
    static const QStringList words = rawWords();
    // Looks for names from code, and heeds case: "QFile" is caught and "Quick" isn't. For
    // "av_read_frame failed" the part given back is "av_read_frame".
    static const QRegularExpression function(
        QStringLiteral(R"(\b(av|avio|avcodec|avformat|avfilter|sws|swr)_\w+|\bQ[A-Z]\w+|::|errno|\bJSON\b)"));
    if (text.trimmed().isEmpty())
        return QStringLiteral("(empty)");
    if (const auto match = function.match(text); match.hasMatch())
        return match.captured();
    // A raw word counts anywhere in the sentence and in upper or lower case: "Saved successfully"
    // is refused because of "Success".
    for (const QString &word : words)
        if (text.contains(word, Qt::CaseInsensitive))
            return word;
    if (text.contains(QLatin1Char('/')))
        return QStringLiteral("a path");
    return {};
}

// The text the app shows for what work threw; empty when it succeeded.
QString shown(const std::function<void()> &work)
{
    // A cancel is sorted out before the catch-all, so it comes back as a marker and never reaches
    // userMessage as if it were a failure.
    try {
        work();
    } catch (const Cancelled &) {
        return QStringLiteral("(cancelled)");
    } catch (...) {
        // The exception is passed on whatever its type, so a thrown int gets here too. The
        // fallback stands out where a test expects an exact text.
        return userMessage(std::current_exception(), QStringLiteral("(no text)"));
    }
    return {};
}

struct Case {
    QString name;
    std::function<void()> work;
    QString expected; // the Part's text, when it has one
};

// An empty text means the work didn't throw, and that fails the check. An empty expected asks for
// plainness alone, for failures whose wording isn't pinned down here.
void expectPlainText(const QString &text, const QString &expected)
{
    EXPECT_FALSE(text.isEmpty()) << "no failure";
    EXPECT_EQ(rawPartOf(text), QString()) << text.toStdString();
    if (!expected.isEmpty()) {
        EXPECT_EQ(text, expected);
    }
}

void expectPlain(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        expectPlainText(shown(c.work), c.expected);
    }
}

// These are compared word for word, so a sentence changed in the app has to be changed here too.
const QString kUnreadable = QStringLiteral("The video couldn't be read.");
const QString kNoSound = QStringLiteral("The sound in this recording couldn't be read.");
const QString kOutOfSpace = QStringLiteral("Your computer ran out of space while saving. Free some space and retry.");

// The range from 0.5 to 2.5 seconds fits both lengths used here, 3 and 8. The tests call this
// outside their cases, so making a plan mustn't throw even when the movie is missing or broken.
RenderPlan reelOf(const QString &movie, double seconds)
{
    return ClassMaterial(movie, seconds).reel(TimeRange{0.5, 2.5}, std::nullopt, CaptionScript::hinglish, 1);
}

TEST(FailureTexts, BrokenMoviesAreToldInTheAppsOwnWords)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.mov"));
    const QString empty = dir.filePath(QStringLiteral("empty.mov"));
    qstest::writeFile(empty, {});
    const QString random = dir.filePath(QStringLiteral("random.mov"));
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator generator(26);
    for (char &b : noise)
        b = char(generator.bounded(256));
    qstest::writeFile(random, noise);
    const QString folder = dir.filePath(QStringLiteral("folder.mov"));
    ASSERT_TRUE(QDir().mkpath(folder));

    std::vector<Case> cases;
    for (const auto &[kind, movie] : {std::pair{"missing", missing}, std::pair{"zero-byte", empty},
                                      std::pair{"random", random}, std::pair{"directory", folder}}) {
        const QString name = QString::fromLatin1(kind);
        const RenderPlan plan = reelOf(movie, 3);
        const QString target = dir.filePath(name + QStringLiteral(".mp4"));
        // The cases run after this loop has ended, so they hold copies of movie, plan and target.
        // Only dir is held by reference, as it outlives them all.
        cases.push_back({name + QStringLiteral(" movie: sound"), [movie] { AudioSamples::load(movie); }, kNoSound});
        cases.push_back({name + QStringLiteral(" movie: board pictures"),
                         [movie, &dir] {
                             BoardSnapshots::extract(movie, {}, dir.path(), QStringLiteral("snapshots"), {});
                         },
                         kUnreadable});
        cases.push_back({name + QStringLiteral(" movie: still"),
                         [movie, plan] { VideoRenderer::still(movie, plan, 1); }, kUnreadable});
        cases.push_back({name + QStringLiteral(" movie: export"),
                         [movie, plan, target] { VideoRenderer::exportVideo(movie, plan, target, {}); }, kUnreadable});
        cases.push_back({name + QStringLiteral(" movie: player"),
                         [movie, plan] { VideoRenderer::playerItem(movie, plan); }, kUnreadable});
    }
    // The recorder never writes over a file that is there.
    cases.push_back({QStringLiteral("a recording over an existing file"),
                     [random] { MovieWriter::create(random, 64, 48, true); },
                     QStringLiteral("A file with the recording's name is already there.")});
    expectPlain(cases);
}

// A small file system mounted over a folder for one test, full or read-only;
// folders (relative paths) are made in it before it turns read-only.
class Mounted {
public:
    // Throws nothing when a mount is refused: the reason stays in error_ and the test asks ok()
    // whether to go on. The folder is made first, since a mount needs a place to sit.
    Mounted(const QString &path, bool readOnly, const QStringList &folders = {}) : path_(QFile::encodeName(path))
    {
        QDir().mkpath(path);
        // Mounted writable at first, even for a read-only folder, so that the wanted folders can
        // be made in it.
        if (mount("tmpfs", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=96k") != 0) {
            // Kept at once, as a later call may overwrite errno.
            error_ = errno;
            return;
        }
        // Set before the second mount call, so the destructor unmounts even when turning it
        // read-only fails.
        mounted_ = true;
        for (const QString &folder : folders)
            QDir(path).mkpath(folder);
        if (readOnly && mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=96k") != 0)
            error_ = errno;
    }
    // MNT_DETACH takes the mount away even while a file in it is still open, where a plain unmount
    // would fail as busy.
    ~Mounted()
    {
        if (mounted_)
            umount2(path_.constData(), MNT_DETACH);
    }
    bool ok() const { return mounted_ && error_ == 0; }
    QString why() const { return QString::fromLocal8Bit(std::strerror(error_)); }

private:
    QByteArray path_;
    bool mounted_ = false;
    int error_ = 0;
};

// Asks for the first known variant, so knownVariants mustn't be empty. The hub's address is on
// this computer, which keeps the test off the network however far the download gets.
void downloadModel(const QString &base)
{
    speech::DownloadRequest request;
    request.variant = speech::knownVariants().front().identifier;
    request.downloadBase = base;
    request.hub = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    speech::WhisperBackend().download(request);
}

TEST(FailureTexts, FullAndReadOnlyFoldersAreToldInTheAppsOwnWords)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("original.mov"));
    appstest::writeBoardMovie(movie, 8);
    const QString fullFolder = dir.filePath(QStringLiteral("full"));
    const QString lockedFolder = dir.filePath(QStringLiteral("locked"));
    // Both mounts are declared after dir, so they are undone first and the temporary folder can
    // then be removed with its contents.
    Mounted full(fullFolder, false);
    // The speech models' own folder is there, so a download fails inside it.
    Mounted locked(lockedFolder, true, {QStringLiteral("models/quillstead/whisper")});
    if (!full.ok() || !locked.ok())
        GTEST_SKIP() << "a small file system can't be mounted here (" << full.why().toStdString() << ", "
                     << locked.why().toStdString() << "); this test needs to run as root";
    // The last bytes of the full folder go to a file that stays.
    QFile filler(QDir(fullFolder).filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // 96 KiB holds at most 24 of these blocks. The flush is needed because QFile buffers: write
    // alone could report success for bytes that never reach the full file system.
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    const RenderPlan plan = reelOf(movie, 8);
    // 64 KiB would fit in the empty file system, so the failure comes from the filler and not from
    // the document's size.
    const QByteArray document(64 * 1024, ' ');
    const QString readOnly = QStringLiteral("The folder is read-only, so nothing can be saved there.");
    // The lambdas may capture by reference here, since they run before these locals go. An
    // export's text puts a sentence about the video before the reason; the two downloads are
    // checked for plainness only.
    std::vector<Case> cases{
        {"export into a full folder",
         [&] { VideoRenderer::exportVideo(movie, plan, QDir(fullFolder).filePath("reel.mp4"), {}); },
         QStringLiteral("The video couldn't be saved. ") + kOutOfSpace},
        {"export into a read-only folder",
         [&] { VideoRenderer::exportVideo(movie, plan, QDir(lockedFolder).filePath("reel.mp4"), {}); },
         QStringLiteral("The video couldn't be saved. ") + readOnly},
        {"board pictures into a full folder",
         [&] { BoardSnapshots::extract(movie, {}, fullFolder, QStringLiteral("snapshots"), {}); }, kOutOfSpace},
        {"board pictures into a read-only folder",
         [&] { BoardSnapshots::extract(movie, {}, lockedFolder, QStringLiteral("snapshots"), {}); }, readOnly},
        {"a document into a full folder",
         [&] { writeFileAtomically(QDir(fullFolder).filePath("transcript.json"), document); }, kOutOfSpace},
        {"a document into a read-only folder",
         [&] { writeFileAtomically(QDir(lockedFolder).filePath("transcript.json"), document); }, readOnly},
        {"a class folder in a read-only library",
         [&] { LectureFolders::create(lockedFolder, QDateTime::currentDateTime()); }, readOnly},
        {"a speech model into a read-only folder", [&] { downloadModel(lockedFolder); }, {}},
        {"a speech model below a read-only folder",
         [&] { downloadModel(QDir(lockedFolder).filePath(QStringLiteral("more"))); }, {}},
    };
    expectPlain(cases);
    // A failed save mustn't leave part of a file behind, hidden temporary ones included. Folders
    // aren't listed, so an empty one may remain.
    EXPECT_EQ(QDir(fullFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("filler")});
}

// A folder where a speech model's file should be: it is there, but can't be read.
TEST(FailureTexts, SpeechModelFilesThatCannotBeReadAreToldInTheAppsOwnWords)
{
    QTemporaryDir dir;
    // The name matters: the first expected text repeats "weights.qswm" but not the folder it lies
    // in, as a slash would be refused.
    const QString folder = dir.filePath(QStringLiteral("weights.qswm"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::vector<Case> cases{
        {"the weights", [&] { speech::ModelFile::open(folder, QStringLiteral("encoder")); },
         QStringLiteral("The speech model file weights.qswm cannot be read.")},
        {"the tokenizer", [&] { speech::Tokenizer::load(folder); },
         QStringLiteral("The speech model's tokenizer cannot be read.")},
        {"the downloaded weights", [&] { speech::SafetensorsFile::open(folder); },
         QStringLiteral("The downloaded weights cannot be read.")},
    };
    expectPlain(cases);
    // Each case runs a second time for the part that shown drops, the detail meant for the log.
    // The full path belongs there, though the teacher's text mustn't have it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        try {
            c.work();
        } catch (const QsError &e) {
            EXPECT_TRUE(e.detail().startsWith(folder)) << "the log names the file: " << e.detail().toStdString();
        }
    }
}

TEST(FailureTexts, BadServerAnswersAreToldInTheAppsOwnWords)
{
    qstest::TestServer server;
    auto store = std::make_shared<MemoryStore>();
    const AccountClient client([&] { return std::optional<QUrl>(server.url()); }, store, QStringLiteral("Laptop"));
    const QString email = QStringLiteral("t@example.test");
    // Only the exchange is given a bad answer, so the link request before it goes through and
    // leaves the token that is dereferenced here.
    const auto signIn = [&] {
        client.requestLink(email, QString());
        client.signIn(*server.lastToken(email));
    };
    const QString session = server.signIn();
    ServerNotesProvider notes(ServerAccess(server.url(), session), QUuid::createUuid());
    const std::vector<SectionText> sections{{0, 60, {TranscriptWord{QStringLiteral("aaj"), 1, 1.4, false}}}};
    const auto writeNotes = [&] { notes.write(sections, QStringLiteral("Plants"), CaptionScript::hinglish); };

    struct Answer {
        const char *name;
        QString path;
        qstest::TestServer::Answer answer;
        std::function<void()> call;
    };
    // Fields left out of an answer keep their defaults. The cases below hold references into this
    // array, so it has to outlive them.
    const Answer answers[] = {
        {"sign-in: an unterminated list", "v1/auth/exchange", {.body = "["}, signIn},
        {"sign-in: an answer without a session", "v1/auth/exchange", {.body = R"({"account":{}})"}, signIn},
        {"sign-in: a page instead of an answer", "v1/auth/exchange",
         {.status = 502, .body = "<html>Bad gateway</html>"}, signIn},
        {"notes: an unterminated object", "v1/notes", {.body = R"({"sections":[{)"}, writeNotes},
        {"notes: sections of the wrong kind", "v1/notes", {.body = R"({"sections":[1]})"}, writeNotes},
        {"notes: an error page", "v1/notes", {.status = 500, .body = "Internal Server Error"}, writeNotes},
    };
    QTemporaryDir models;
    std::vector<Case> cases{
        {"a model hub that can't be reached",
         [&] {
             // Port 1 on this computer: nothing listens there.
             speech::downloadRepositoryFiles(QUrl(QStringLiteral("http://127.0.0.1:1/")), QStringLiteral("o/r"),
                                             {QStringLiteral("config.json")}, models.path(), {}, {});
         },
         QStringLiteral("The speech model could not be downloaded: the model hub can't be reached.")}};
    for (const Answer &a : answers)
        cases.push_back({QString::fromLatin1(a.name),
                         [&server, &a] {
                             // The table is const, so a copy takes the path. It has to be scripted
                             // before the call, or the server would answer as usual.
                             qstest::TestServer::Answer answer = a.answer;
                             answer.path = a.path;
                             server.script(answer);
                             a.call();
                         },
                         {}});
    expectPlain(cases);
}

// An app model whose account client throws what raise throws, instead of
// sending, for requests to one path of the local test server.
struct ThrowingAccounts {
    qstest::TestServer server;
    apptest::RecordingFixture f;
    // While this is empty, requests go to the server as usual. It is read at each send, so a test
    // can set it after make() and after signing in.
    QString failingPath;
    std::function<void()> raise;

    std::unique_ptr<AppModel> make()
    {
        const QUrl url = server.url();
        // The sender holds this, so the object has to stay in place as long as the model may send.
        f.accounts = AccountClient(
            [url] { return std::optional<QUrl>(url); }, std::make_shared<MemoryStore>(), QStringLiteral("Laptop"),
            [this, send = AccountClient::defaultSend()](const HttpRequest &request, const CancelToken &cancel) {
                // A URL's path begins with a slash, hence endsWith: "/v1/profile" matches
                // "v1/profile".
                if (!failingPath.isEmpty() && request.url.path().endsWith(failingPath))
                    raise();
                return send(request, cancel);
            });
        return f.make();
    }
};

// Three kinds of throw meet three operations, nine rounds. The library's message holds a class
// name, a scope operator and a system error text, so letting it through would be noticed.
TEST(FailureTexts, SignInFailuresThatAreNotTheServersAreToldInTheAppsOwnWords)
{
    const QString email = QStringLiteral("t@example.test");
    // What a library or the runtime may throw past the account client.
    const std::pair<const char *, std::function<void()>> thrown[] = {
        {"a library's exception",
         [] { throw std::runtime_error("QNetworkReply::UnknownNetworkError: Connection refused"); }},
        {"out of memory", [] { throw std::bad_alloc(); }},
        {"not an exception", [] { throw 26; }},
    };
    struct Operation {
        const char *name;
        QString path;
        std::function<QString(ThrowingAccounts &, AppModel &)> run; // the text shown
        QString expected;
    };
    // Asks for a link, then opens the app's address with the token the server sent. Without a
    // token it opens an empty one, so a failed request shows in later checks rather than as a
    // crash.
    const auto signIn = [email](ThrowingAccounts &s, AppModel &model) {
        QCoro::waitFor(model.sendSignInLink(email, QStringLiteral("Asha")));
        const std::optional<QString> token = s.server.lastToken(email);
        QCoro::waitFor(model.open(QStringLiteral("quillstead://signin?token=") + token.value_or(QString())));
    };
    const Operation operations[] = {
        {"link request", "v1/auth/request",
         [email](ThrowingAccounts &, AppModel &model) {
             QCoro::waitFor(model.sendSignInLink(email, QStringLiteral("Asha")));
             EXPECT_EQ(model.signIn().kind, SignInState::Kind::failed);
             return model.signIn().text;
         },
         QStringLiteral("The sign-in link couldn't be sent. Try again.")},
        {"link exchange", "v1/auth/exchange",
         [signIn](ThrowingAccounts &s, AppModel &model) {
             signIn(s, model);
             EXPECT_EQ(model.signIn().kind, SignInState::Kind::failed);
             return model.signIn().text;
         },
         QStringLiteral("Signing in didn't work. Ask for a new link.")},
        {"name change", "v1/profile",
         [](ThrowingAccounts &, AppModel &model) {
             EXPECT_FALSE(QCoro::waitFor(model.setName(QStringLiteral("Asha K"))));
             // With no toast the text is empty, which expectPlainText reports.
             return model.toast() ? model.toast()->text : QString();
         },
         QStringLiteral("Your name couldn't be saved. Try again.")},
    };
    for (const Operation &operation : operations) {
        for (const auto &[kind, raise] : thrown) {
            SCOPED_TRACE(std::string(operation.name) + ": " + kind);
            // A new server and model for each round, so that no session or earlier message carries
            // over.
            ThrowingAccounts s;
            auto model = s.make();
            // The name is changed in a session. Signing in comes before failingPath is set, so
            // none of its requests can throw.
            if (operation.path == QLatin1String("v1/profile")) {
                signIn(s, *model);
                ASSERT_TRUE(model->hasSession());
            }
            s.failingPath = operation.path;
            s.raise = raise;
            expectPlainText(operation.run(s, *model), operation.expected);
        }
    }
}

} // namespace
