/*
 * Tests the making of class notes from a movie and its transcript: which pictures are kept, how
 * titles read from them replace headings within a time limit, when the server's notes are used,
 * and how the results get into the lecture folder. Pictures and words are synthetic, the server is
 * a local test server, and the maker's readTitle and now functions are replaced where a test needs
 * to control reading or time. Runs that must fail compare the folder's whole contents before and
 * after, since old notes have to survive them untouched.
 */
#include "notes/notes_maker.h"

#include "frames.h"
#include "movies.h"
#include "library/lecture_folders.h"
#include "notes/server_notes_provider.h"
#include "platform/json.h"
#include "server/test_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

using qs::NotesMaker;
using qstest::TestServer;

namespace {

// The number serves as both time and file name: 7 gives 7 s and "snapshots.partial/007.jpg".
qs::BoardSnapshot picture(int number, qs::GrayFrame frame)
{
    return {double(number), QStringLiteral("snapshots.partial/%1.jpg").arg(number, 3, 10, QLatin1Char('0')),
            std::move(frame)};
}

// Boards whose writing sits in different places, so none holds another's.
std::vector<qs::BoardSnapshot> separatePictures(int count, int first = 1)
{
    std::vector<qs::BoardSnapshot> pictures;
    // Square i starts at x = 2 + 8 · i and is 6 wide, which leaves 2 pixels between neighbours.
    // Ten fit in the width of 80; an eleventh would be clipped away and leave a blank board.
    for (int i = 0; i < count; ++i)
        pictures.push_back(picture(first + i, notestest::withRect(notestest::filled(80, 40, 235), 2 + 8 * i, 5, 6, 6, 16)));
    return pictures;
}


QStringList filesOf(const std::vector<qs::BoardSnapshot> &pictures)
{
    QStringList files;
    for (const auto &p : pictures)
        files << p.file;
    return files;
}

// Words start 0.5 s apart and last 0.4 s, and the text begins again when it runs out. talk(30)
// from 0 therefore ends at 29 · 0.5 + 0.4 = 14.9 s.
QList<qs::TranscriptWord> talk(int count, double from = 0)
{
    static const QStringList text = QStringLiteral(
        "aaj hum photosynthesis padhenge plants light se food banate hain photosynthesis important hai because "
        "plants oxygen dete hain light reaction mein water split hota hai oxygen nikalti hai")
                                        .split(' ');
    QList<qs::TranscriptWord> words;
    for (int i = 0; i < count; ++i)
        words.append({text[i % text.size()], from + i * 0.5, from + i * 0.5 + 0.4, false});
    return words;
}

qs::Transcript transcript(const QList<qs::TranscriptWord> &words)
{
    return qs::Transcript("test", {{qs::CaptionScript::hinglish, words}}, {});
}

// Each call makes a new id, so a test that needs the same lecture twice must keep the returned
// value.
qs::LectureMeta meta(double duration = 20)
{
    return qs::LectureMeta(QUuid::createUuid(), "Plants and light", QDateTime::currentDateTimeUtc(), duration,
                           qs::LectureMeta::State::recorded, qs::CaptionScript::hinglish, "display:1", false,
                           std::nullopt);
}

// Every file below a folder with its bytes.
std::map<QString, QByteArray> contents(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders are entered with a marker, so that an empty work folder left behind also makes a
        // difference when two listings are compared.
        files[QDir(folder).relativeFilePath(path)] = it.fileInfo().isDir() ? QByteArray("<dir>") : qstest::readFile(path);
    }
    return files;
}



// Lets the system choose a free port, then closes it, so that a connection to the address is
// refused. This relies on no other program taking the port in the meantime.
QUrl closedPort()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    return url;
}

// Movies made once for the whole suite.
class Movies {
public:
    static const Movies &get()
    {
        // Built at the first call, so a run that needs no movie doesn't pay for ffmpeg.
        static const Movies movies;
        return movies;
    }
    QString soundOnly;
    QString board;   // one picture, at about 5.5 s

private:
    Movies()
    {
        soundOnly = dir.filePath("sound.mov");
        board = dir.filePath("board.mov");
        const QString a = notestest::ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "1", "-c:a",
                                             "aac", soundOnly});
        const QString b = notestest::boardMovie(board, "640x360", 8, 10, false);
        // A constructor can't return a value or use ASSERT, so it throws. The static then counts
        // as not built, and the next call of get tries again.
        if (!a.isEmpty() || !b.isEmpty())
            throw std::runtime_error((a + b).toStdString());
    }
    // Lives as long as the static object, so the movies stay on disk until the program ends.
    QTemporaryDir dir;
};

// A lecture folder with a copy of a movie.
struct Lecture {
    // makeNotes is given a folder and not a file, so the copy must carry the fixed movie name. An
    // empty path makes a lecture without a movie.
    explicit Lecture(const QString &movie)
    {
        if (!movie.isEmpty())
            QFile::copy(movie, QDir(dir.path()).filePath(qs::LectureFolders::movieName));
    }
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

// The reader finds no title, so provider headings stay as they are and tests about files and
// errors don't depend on text recognition.
NotesMaker quietMaker(qs::ServerAccessProvider server)
{
    NotesMaker maker(std::move(server));
    maker.readTitle = [](const QString &, const qs::CancelToken &) { return std::optional<QString>(); };
    return maker;
}

} // namespace

TEST(NotesMaker, PickDropsPicturesALaterOneHoldsAndKeepsTheLastThree)
{
    EXPECT_TRUE(NotesMaker::pick({}).empty());
    const auto four = separatePictures(4);
    // None of the four holds another, so only the limit of three applies, and it drops the oldest.
    EXPECT_EQ(filesOf(NotesMaker::pick(four)), filesOf({four[1], four[2], four[3]}));
    const auto three = separatePictures(3);
    EXPECT_EQ(filesOf(NotesMaker::pick(three)), filesOf(three));

    std::vector<qs::BoardSnapshot> growing;
    qs::GrayFrame board = notestest::filled(80, 40, 235);
    for (int i = 0; i < 4; ++i) {
        // board is painted on from turn to turn, so the fourth picture holds the writing of the
        // three before it and alone is kept.
        board = notestest::withRect(board, 2 + 8 * i, 5, 6, 6, 16);
        growing.push_back(picture(i + 1, board));
    }
    EXPECT_EQ(filesOf(NotesMaker::pick(growing)), QStringList{growing.back().file});

    // The first is held by the third, which is itself kept.
    auto mixed = separatePictures(2);
    mixed.push_back(picture(3, notestest::withRect(mixed[0].frame, 50, 20, 6, 6, 16)));
    EXPECT_EQ(filesOf(NotesMaker::pick(mixed)), filesOf({mixed[1], mixed[2]}));
}

TEST(NotesMaker, AnswerGivesTheValueOrNothingAndStopsTheLoser)
{
    EXPECT_EQ(qs::answer<int>(5, [](const qs::CancelToken &) { return 7; }), 7);

    // Shared ownership, because the function may still be running after answer has given up on it.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // The limit of 0.05 s passes long before the loop's own end after 500 · 10 ms = 5 s. The loop
    // can stop early only if the token is cancelled, and the 1 it then returns must be dropped.
    const auto late = qs::answer<int>(0.05, [stopped](const qs::CancelToken &cancel) {
        for (int i = 0; i < 500 && !cancel.isCancelled(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped->store(cancel.isCancelled());
        return 1;
    });
    EXPECT_EQ(late, std::nullopt);
    // answer may return before the function has noticed the cancel, so it gets up to 2 s to do so.
    for (int i = 0; i < 200 && !stopped->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(stopped->load());

    // An error thrown by the function reaches the caller with its own type and is not turned into
    // an empty result.
    EXPECT_THROW(qs::answer<int>(5, [](const qs::CancelToken &) -> int { throw qs::FileError("x"); }), qs::FileError);
}

namespace {

// A reader that names each picture's title and moves an injected clock on.
struct TitleScript {
    std::map<QString, std::optional<QString>> titles;   // by file name
    std::map<QString, double> takes;                     // clock seconds per read, by file name
    // The lock, clock and list are held by shared pointer, so the copies of the script inside the
    // maker's functions and the test's own script see the same state.
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
    std::shared_ptr<double> clock = std::make_shared<double>(1000);
    std::shared_ptr<QStringList> read = std::make_shared<QStringList>();

    void install(NotesMaker &maker) const
    {
        // The functions keep this copy, so titles and takes must be filled in before install;
        // later changes to them have no effect.
        const TitleScript script = *this;
        maker.now = [script] {
            const std::lock_guard guard(*script.lock);
            return *script.clock;
        };
        maker.readTitle = [script](const QString &file, const qs::CancelToken &) {
            const QString name = QFileInfo(file).fileName();
            // Reads may run on another thread than the one that asks for the time, so both
            // functions take the lock.
            const std::lock_guard guard(*script.lock);
            script.read->append(name);
            // Moves the clock on during the read, as slow recognition would, without any real
            // waiting.
            if (const auto take = script.takes.find(name); take != script.takes.end())
                *script.clock += take->second;
            const auto title = script.titles.find(name);
            return title == script.titles.end() ? std::optional<QString>() : title->second;
        };
    }
};

// The last list of each range holds indices into the pictures: 0 to 2, that is 001.jpg to 003.jpg,
// belong to the first section and 3 to the second.
std::vector<qs::SectionRange> twoRanges()
{
    return {{0, 10, {}, {0, 1, 2}}, {10, 20, {}, {3}}};
}

std::vector<qs::WrittenSection> providerHeadings()
{
    return {{"Provider one", {"p"}}, {"Provider two", {}}};
}

} // namespace

TEST(NotesMaker, BoardTitlesReplaceHeadingsWithinTheBudget)
{
    const auto pictures = separatePictures(4);
    // The budget is 90 s on the injected clock, shared by all sections. If the first read takes 89
    // s, the others still start because they take no time on that clock. If it takes 90 s, 002.jpg
    // to 004.jpg are not opened: the first section is named by the one title it has, and the
    // second keeps the provider's heading. Several titles in one section are joined with a middle
    // dot.
    const struct {
        const char *name;
        std::map<QString, std::optional<QString>> titles;
        std::map<QString, double> takes;
        QStringList headings;
        QStringList read;
    } cases[] = {
        {"case-insensitive duplicate left out",
         {{"001.jpg", "Photosynthesis"}, {"002.jpg", "PHOTOSYNTHESIS"}, {"003.jpg", "Light reaction"}, {"004.jpg", "Dark"}},
         {},
         {"Photosynthesis \u00B7 Light reaction", "Dark"},
         {"001.jpg", "002.jpg", "003.jpg", "004.jpg"}},
        {"no title keeps the provider's heading",
         {{"002.jpg", "Only"}},
         {},
         {"Only", "Provider two"},
         {"001.jpg", "002.jpg", "003.jpg", "004.jpg"}},
        {"a read ending after 89 s leaves 1 s for the next",
         {{"001.jpg", "First"}, {"002.jpg", "Second"}, {"004.jpg", "Fourth"}},
         {{"001.jpg", 89}},
         {"First \u00B7 Second", "Fourth"},
         {"001.jpg", "002.jpg", "003.jpg", "004.jpg"}},
        {"the budget spent ends all reading; the section keeps what it found",
         {{"001.jpg", "First"}, {"002.jpg", "Second"}, {"004.jpg", "Fourth"}},
         {{"001.jpg", 90}},
         {"First", "Provider two"},
         {"001.jpg"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NotesMaker maker(nullptr);
        TitleScript script;
        script.titles = c.titles;
        script.takes = c.takes;
        script.install(maker);
        auto written = providerHeadings();
        // The folder needn't exist, as the scripted reader looks only at the file name.
        maker.applyBoardTitles(written, twoRanges(), pictures, "/lecture");
        EXPECT_EQ(written[0].heading, c.headings[0]);
        EXPECT_EQ(written[1].heading, c.headings[1]);
        // Titles may replace headings only; the key points stay with the provider's section.
        EXPECT_EQ(written[0].keyPoints, QStringList{"p"});
        EXPECT_EQ(*script.read, c.read);
    }
}

TEST(NotesMaker, ASlowTitleReadIsAbandonedAndNoHeadingChanges)
{
    const auto pictures = separatePictures(4);
    NotesMaker maker(nullptr);
    // No clock is injected here, so this is 0.2 s of real time against a read that would go on for
    // 3 s.
    maker.titleTimeLimit = 0.2;
    auto cancelled = std::make_shared<std::atomic<int>>(0);
    maker.readTitle = [cancelled](const QString &, const qs::CancelToken &cancel) {
        for (int i = 0; i < 300 && !cancel.isCancelled(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (cancel.isCancelled())
            ++*cancelled;
        // A title is returned even after the cancel, to show that a late one is ignored.
        return std::optional<QString>("Too late");
    };
    auto written = providerHeadings();
    maker.applyBoardTitles(written, twoRanges(), pictures, "/lecture");
    EXPECT_EQ(written, providerHeadings());
    for (int i = 0; i < 200 && cancelled->load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly one read saw a cancel: the first used up the limit, and no other was started after
    // it.
    EXPECT_EQ(cancelled->load(), 1);
}

TEST(NotesMaker, ProviderChoiceTable)
{
    TestServer server;
    const QString session = server.signIn();
    const qs::ServerAccess good(server.url(), session);
    const qs::ServerAccess unreachable(closedPort(), session);
    const QByteArray detail = R"({"detail": {"code": "down", "message": "Notes are resting today."}})";

    const QJsonObject serverSection{{"heading", "Server heading"}, {"keyPoints", QJsonArray{"Server point"}}};
    enum class Earlier { none, basic, ai };
    // A failing server normally leads to basic notes, with the reason kept in aiSkipped. The
    // exception is a lecture that already has server notes: basic ones would be a step back, so
    // the error is thrown and the old files stay. An empty answer with status 200 counts as a
    // failure too. For status 500 the message is taken from the body's detail.
    const struct {
        const char *name;
        bool basicOnly;
        std::optional<qs::ServerAccess> access;
        bool words;
        std::optional<TestServer::Answer> answer;
        Earlier earlier;
        qs::NotesMode mode;
        std::optional<QString> aiSkipped;
        bool throws;
    } cases[] = {
        {"basic only", true, good, true, {}, Earlier::none, qs::NotesMode::basic, {}, false},
        {"no access", false, std::nullopt, true, {}, Earlier::none, qs::NotesMode::basic, {}, false},
        {"no words", false, good, false, {}, Earlier::none, qs::NotesMode::basic, {}, false},
        {"server notes", false, good, true,
         TestServer::Answer{.path = "v1/notes", .status = 200, .json = QJsonObject{{"sections", QJsonArray{serverSection}}}},
         Earlier::none, qs::NotesMode::ai, {}, false},
        {"unreachable", false, unreachable, true, {}, Earlier::none, qs::NotesMode::basic,
         QString("The Quillstead server can't be reached."), false},
        {"unreachable over basic notes", false, unreachable, true, {}, Earlier::basic, qs::NotesMode::basic,
         QString("The Quillstead server can't be reached."), false},
        {"unreachable over server notes", false, unreachable, true, {}, Earlier::ai, qs::NotesMode::ai, {}, true},
        {"status 500", false, good, true, TestServer::Answer{.path = "v1/notes", .status = 500, .body = detail},
         Earlier::none, qs::NotesMode::basic, QString("Notes are resting today."), false},
        {"wrong shape", false, good, true,
         TestServer::Answer{.path = "v1/notes", .status = 200, .json = QJsonObject{{"sections", QJsonArray{}}}},
         Earlier::none, qs::NotesMode::basic, QString("The notes server sent something unexpected."), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        const QString fresh = server.signIn();
        std::optional<qs::ServerAccess> access = c.access;
        // The server has just been reset, so entries that point to it get the new session. The
        // unreachable address keeps the old one, as no server is there to check it.
        if (access && access->url == server.url())
            access->session = fresh;
        if (c.answer)
            server.script(*c.answer);
        Lecture lecture(Movies::get().board);
        // A picture, a PDF and the JSON are all put in place, so that damage to any of them by a
        // failing run would show.
        if (c.earlier != Earlier::none) {
            QDir(lecture.path()).mkpath("snapshots");
            qstest::writeFile(lecture.file("snapshots/001.jpg"), "old picture");
            qstest::writeFile(lecture.file("notes.pdf"), "old pdf");
            qs::NotesDocument old(c.earlier == Earlier::ai ? qs::NotesMode::ai : qs::NotesMode::basic,
                                  qs::CaptionScript::hinglish, {}, false, 1);
            old.write(lecture.path());
        }
        const auto before = contents(lecture.path());
        std::atomic<int> reads = 0;
        NotesMaker maker([access] { return access; });
        maker.readTitle = [&reads](const QString &, const qs::CancelToken &) {
            ++reads;
            return std::optional<QString>();
        };
        const auto words = c.words ? talk(40) : QList<qs::TranscriptWord>{};
        if (c.throws) {
            EXPECT_THROW(maker.makeNotes(lecture.path(), meta(8), transcript(words), c.basicOnly, {}, {}),
                         qs::TransportError);
            EXPECT_EQ(contents(lecture.path()), before);
            continue;
        }
        const qs::NotesDocument notes = maker.makeNotes(lecture.path(), meta(8), transcript(words), c.basicOnly, {}, {});
        EXPECT_EQ(notes.mode, c.mode);
        EXPECT_EQ(notes.aiSkipped, c.aiSkipped);
        // What makeNotes returns must equal what a later reader finds on disk.
        EXPECT_EQ(qs::NotesDocument::read(lecture.path()), notes);
        EXPECT_FALSE(QFileInfo::exists(lecture.file("snapshots.partial")));
        ASSERT_FALSE(notes.sections.isEmpty());
        // A request is expected only when basic notes weren't demanded, there are words, and the
        // access points to the test server. A count of 1 also shows that the failing answers are
        // not asked for again. Where server notes were not tried at all, aiSkipped stays empty.
        const bool asked = !c.basicOnly && c.access && c.words && c.access->url == server.url();
        EXPECT_EQ(server.requests("v1/notes").size(), asked ? 1 : 0);
        if (c.mode == qs::NotesMode::ai) {
            ASSERT_EQ(notes.sections.size(), 1);
            EXPECT_EQ(notes.sections[0].heading, "Server heading");
            EXPECT_EQ(notes.sections[0].keyPoints, QStringList{"Server point"});
            // Server headings stand as sent, so no picture is read for them; basic notes do try
            // the board for a title.
            EXPECT_EQ(reads.load(), 0);
        } else {
            EXPECT_GT(reads.load(), 0);
        }
    }
}

TEST(NotesMaker, InstallsPicturesPdfAndNotesWithSnapshotPaths)
{
    Lecture lecture(Movies::get().board);
    QDir(lecture.path()).mkpath("snapshots");
    qstest::writeFile(lecture.file("snapshots/009.jpg"), "old picture");
    std::vector<qs::TranscriptionStage> stages;
    std::mutex lock;
    NotesMaker maker = quietMaker(nullptr);
    const auto notes = maker.makeNotes(
        lecture.path(), meta(8), transcript(talk(12)), false,
        [&](const qs::TranscriptionStage &stage) {
            // Progress may be reported from another thread than the test's, so the list is
            // guarded.
            const std::lock_guard guard(lock);
            stages.push_back(stage);
        },
        {});
    EXPECT_FALSE(notes.noWritingDetected);
    ASSERT_EQ(notes.sections.size(), 1);
    EXPECT_EQ(notes.sections[0].snapshots, QStringList{"snapshots/001.jpg"});
    EXPECT_EQ(notes.sections[0].topic, qs::BoardTopic::empty);
    EXPECT_TRUE(QFileInfo::exists(lecture.file("snapshots/001.jpg")));
    // The old folder is replaced as a whole and not merged with the new one, so a picture that no
    // longer belongs to the notes is gone.
    EXPECT_FALSE(QFileInfo::exists(lecture.file("snapshots/009.jpg")));
    EXPECT_FALSE(QFileInfo::exists(lecture.file("snapshots.partial")));
    EXPECT_GE(notes.pageCount, 2);
    EXPECT_TRUE(qstest::readFile(lecture.file("notes.json")).contains("\"snapshots/001.jpg\""));
    const QStringList left = QDir(lecture.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Hidden entries are included and the list is complete, so a temporary file left by the
    // install would fail this comparison.
    EXPECT_EQ(left, (QStringList{"notes.json", "notes.pdf", "original.mov", "snapshots"}));
    ASSERT_GE(stages.size(), 3u);
    EXPECT_EQ(stages.front(), qs::TranscriptionStage::findingBoard(0));
    EXPECT_EQ(stages.back(), qs::TranscriptionStage::writingNotes());
}

TEST(NotesMaker, WordsWithoutPicturesRemoveOldPicturesAndNothingToSayChangesNothing)
{
    Lecture lecture(Movies::get().soundOnly);
    QDir(lecture.path()).mkpath("snapshots");
    qstest::writeFile(lecture.file("snapshots/001.jpg"), "old picture");
    qstest::writeFile(lecture.file("notes.pdf"), "old pdf");
    const auto before = contents(lecture.path());

    NotesMaker maker = quietMaker(nullptr);
    try {
        // With no words and no video track there is nothing to work from. The old picture and PDF
        // must still be there after the error.
        maker.makeNotes(lecture.path(), meta(), transcript({}), true, {}, {});
        ADD_FAILURE() << "no error";
    } catch (const qs::NotesError &error) {
        EXPECT_EQ(error.message(),
                  "There's no speech and no board writing in this class, so there's nothing to make notes from.");
    }
    EXPECT_EQ(contents(lecture.path()), before);

    qs::LectureMeta hindi = meta();
    hindi.script = qs::CaptionScript::hindi;
    // The lecture asks for Hindi, but the transcript holds only Hinglish words, so the notes take
    // the script that has words. The absent video track is no error this time, because the words
    // alone are enough.
    const auto notes = maker.makeNotes(lecture.path(), hindi, transcript(talk(30)), true, {}, {});
    EXPECT_TRUE(notes.noWritingDetected);
    EXPECT_EQ(notes.script, qs::CaptionScript::hinglish);
    for (const auto &section : notes.sections)
        EXPECT_TRUE(section.snapshots.isEmpty());
    // Only a successful run removes old pictures, and here it does so even though it has no new
    // ones to put in their place.
    EXPECT_FALSE(QFileInfo::exists(lecture.file("snapshots")));
    EXPECT_FALSE(QFileInfo::exists(lecture.file("snapshots.partial")));
    EXPECT_NE(qstest::readFile(lecture.file("notes.pdf")), "old pdf");
}

TEST(NotesMaker, CancelledOrFailedRunsLeaveNoWorkFolderAndTheOldNotes)
{
    Lecture lecture(Movies::get().board);
    QDir(lecture.path()).mkpath("snapshots");
    qstest::writeFile(lecture.file("snapshots/001.jpg"), "old picture");
    qstest::writeFile(lecture.file("notes.pdf"), "old pdf");
    qs::NotesDocument(qs::NotesMode::basic, qs::CaptionScript::hinglish, {}, false, 1).write(lecture.path());
    const auto before = contents(lecture.path());

    {
        qs::CancelSource source;
        NotesMaker maker = quietMaker(nullptr);
        // Cancels from the progress callback at the last stage, after the search for board
        // pictures, so there is finished work to throw away.
        const auto cancelOnNotes = [&source](const qs::TranscriptionStage &stage) {
            if (stage.kind == qs::TranscriptionStage::Kind::writingNotes)
                source.cancel();
        };
        EXPECT_THROW(maker.makeNotes(lecture.path(), meta(8), transcript(talk(20)), true, cancelOnNotes, source.token()),
                     qs::Cancelled);
        EXPECT_EQ(contents(lecture.path()), before);
    }
    {
        qs::CancelSource source;
        source.cancel();
        NotesMaker maker = quietMaker(nullptr);
        EXPECT_THROW(maker.makeNotes(lecture.path(), meta(8), transcript(talk(20)), true, {}, source.token()),
                     qs::Cancelled);
        EXPECT_EQ(contents(lecture.path()), before);
    }
    {
        // A section time that cannot be written fails the run before any old file moves.
        NotesMaker maker = quietMaker(nullptr);
        auto words = talk(20);
        // JSON has no infinity, so the notes can't be written out.
        words.last().end = std::numeric_limits<double>::infinity();
        EXPECT_THROW(maker.makeNotes(lecture.path(), meta(8), transcript(words), true, {}, {}),
                     qs::JsonError);
        EXPECT_EQ(contents(lecture.path()), before);
    }
}

// A teacher's edit saved while notes are made again lands before the new notes
// or not at all: never in the middle of the install, never over the new notes.
TEST(NotesMaker, NewNotesAndASavedEditNeverInterleave)
{
    Lecture lecture(Movies::get().soundOnly);
    const qs::LectureMeta m = meta();
    // The folder needs its lecture record as well as its notes before the edit further down can be
    // saved to it.
    qs::LectureFolders::write(m, lecture.path());
    const QList<qs::NotesSection> old{{QUuid::createUuid(), "Old one", {"a"}, 0, 10, qs::BoardTopic::empty, {}},
                                      {QUuid::createUuid(), "Old two", {"b"}, 10, 20, qs::BoardTopic::empty, {}}};
    qs::NotesDocument(qs::NotesMode::basic, qs::CaptionScript::hinglish, old, true, 1).write(lecture.path());
    const QByteArray oldBytes = qstest::readFile(lecture.file("notes.json"));

    std::optional<qs::NotesDocument> made;
    // Taken before the maker starts, so that it can prepare its files but must wait here before
    // installing them.
    std::optional<std::unique_lock<std::mutex>> held = qs::LectureFolders::lockFolder(lecture.path());
    std::thread maker([&] { made = quietMaker(nullptr).makeNotes(lecture.path(), m, transcript(talk(30)), true, {}, {}); });
    // Ends the wait in either case: a temporary notes file beside the old one is what should
    // appear, and a changed notes.json means the lock was ignored, which the checks below report.
    const auto ready = [&] {
        return !QDir(lecture.path()).entryList({"notes.json.new-*"}, QDir::Files).isEmpty()
               || qstest::readFile(lecture.file("notes.json")) != oldBytes;
    };
    for (int i = 0; i < 600 && !ready(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(ready()) << "the new notes were never written";
    // Gives a maker that doesn't honour the lock another 300 ms to install, so that the next check
    // would catch it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(qstest::readFile(lecture.file("notes.json")), oldBytes) << "installed without the folder's lock";
    EXPECT_FALSE(QFileInfo::exists(lecture.file("notes.pdf")));
    // Must come before join: the maker waits for this lock, and joining first would block both for
    // good.
    held.reset();
    maker.join();
    ASSERT_TRUE(made);
    EXPECT_EQ(qs::NotesDocument::read(lecture.path())->sections, made->sections);

    // An edit of the old notes, saved after the new ones are in place.
    qs::Lecture edited;
    edited.folder = lecture.path();
    edited.title = m.title;
    edited.script = m.script;
    // The edit is built on the sections that were on disk before the new notes were made.
    edited.sections = old;
    edited.sections[0].heading = "Edited meanwhile";
    const QByteArray newBytes = qstest::readFile(lecture.file("notes.json"));
    // save refuses, as the notes on disk are no longer those the edit was made from, and leaves
    // the file's bytes alone.
    EXPECT_FALSE(qs::LectureFolders::save(edited));
    EXPECT_EQ(qstest::readFile(lecture.file("notes.json")), newBytes);
}

TEST(NotesMaker, WritePdfRedrawsOnlyThePdf)
{
    // Braces are needed: with round brackets, Lecture lecture(QString()) would declare a function.
    Lecture lecture{QString()};
    // This isn't valid JSON, so writePDF has to work from the document it is given, without
    // reading or rewriting the file.
    qstest::writeFile(lecture.file("notes.json"), "kept");
    const qs::NotesDocument notes(qs::NotesMode::basic, qs::CaptionScript::hinglish,
                                  {{QUuid::createUuid(), "One", {"a"}, 0, 10, qs::BoardTopic::empty, {}},
                                   {QUuid::createUuid(), "Two", {}, 10, 20, qs::BoardTopic::empty, {}}},
                                  false, 0);
    NotesMaker maker(nullptr);
    // The result is the number of pages drawn, 3 for two short sections, and not the 0 that the
    // document carries.
    EXPECT_EQ(maker.writePDF(notes, lecture.path(), meta()), 3);
    EXPECT_EQ(qstest::readFile(lecture.file("notes.json")), "kept");
    EXPECT_TRUE(qstest::readFile(lecture.file("notes.pdf")).startsWith("%PDF"));
    EXPECT_EQ(QDir(lecture.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"notes.json", "notes.pdf"}));
}

// The notes job runs on the shared pool; title reads must not wait for a
// thread of it.
TEST(NotesMaker, TitleReadsFinishWithTheSharedPoolHeldBusy)
{
    QThreadPool *shared = QThreadPool::globalInstance();
    const int threads = shared->maxThreadCount();
    // With a single thread, one waiting task is enough to hold the whole pool.
    shared->setMaxThreadCount(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    shared->start([released] { released.wait(); });

    const auto pictures = separatePictures(4);
    NotesMaker maker(nullptr);
    // Twice the 10 s allowed below. A read queued behind the blocked task would run into this
    // limit and fail both the time check and the heading check.
    maker.titleTimeLimit = 20;
    maker.readTitle = [](const QString &file, const qs::CancelToken &) {
        return std::optional<QString>(QFileInfo(file).baseName() == "001" ? "Read in time" : "Second");
    };
    auto written = providerHeadings();
    const auto began = std::chrono::steady_clock::now();
    maker.applyBoardTitles(written, twoRanges(), pictures, "/lecture");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_NE(written, providerHeadings());
    EXPECT_TRUE(written[0].heading.startsWith("Read in time")) << written[0].heading.toStdString();

    // The task must be released before waitForDone, which would otherwise never return. The pool
    // belongs to the whole process, so its thread count is put back for the tests that follow.
    release.set_value();
    shared->waitForDone();
    shared->setMaxThreadCount(threads);
}

// A cancelled run stops the read under way at once and reads no more.
TEST(NotesMaker, ACancelledRunStopsReadingTitles)
{
    const auto pictures = separatePictures(4);
    NotesMaker maker(nullptr);
    // The limit of 60 s and the read's own end after 3000 · 10 ms = 30 s are both far beyond the 5
    // s checked below, so only the cancel at 200 ms can end the call in time.
    maker.titleTimeLimit = 60;
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    maker.readTitle = [reads, stopped](const QString &, const qs::CancelToken &cancel) {
        ++*reads;
        for (int i = 0; i < 3000 && !cancel.isCancelled(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped->store(cancel.isCancelled());
        return std::optional<QString>("Too late");
    };
    qs::CancelSource run;
    std::thread canceller([&run] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        run.cancel();
    });
    auto written = providerHeadings();
    const auto began = std::chrono::steady_clock::now();
    // A cancelled run makes this return normally, with the headings as they were, and not throw.
    maker.applyBoardTitles(written, twoRanges(), pictures, "/lecture", run.token());
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_EQ(written, providerHeadings());
    // The call may return before the read has noticed the cancel, so the read gets up to 2 s to
    // record it.
    for (int i = 0; i < 200 && !stopped->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(stopped->load()) << "the read under way saw the cancel";
    // Three more pictures were waiting, but none of them is begun after the cancel.
    EXPECT_EQ(reads->load(), 1);
}
