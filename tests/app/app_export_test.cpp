/*
 * Checks how the app model exports a class: everything at once, the video alone, the kept reels
 * alone, or the subtitles. The fixture writes a class to disk and builds the model last; a test
 * then starts an export, which goes on in the event loop, waits until both the job and its task
 * are gone, and compares the files, the toast and the paths that were revealed. The model runs one
 * export at a time, so a test has to wait for one to end before it starts the next. The last test
 * runs the same export through the command line tool.
 */
#include "jobs_fixture.h"

#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"

#include <QSignalSpy>

using namespace qs;
using namespace apptest;

namespace {

// The fifth value is the length, worked out from the two times: a clip from 0.2 to 0.6 gets 0.4.
ReelClip clip(const QString &title, double start, double end, KeepDecision decision)
{
    return ReelClip{QUuid::createUuid(), title, start, end, end - start, decision, std::nullopt};
}

// A short class with a transcript, a notes PDF and reels of the given decisions.
struct ExportFixture : JobsFixture {
    LectureMeta meta;
    // Destroyed before the fixture base that it works with, since members go before base classes.
    std::unique_ptr<AppModel> model;
    // Not created here, so the export has to make the folder itself. The base class is built
    // first, so dir is ready at this point.
    QString into = dir.filePath("exports");

    // Without clips no reels document is written at all, and without notes the PDF is missing,
    // which lets a test leave out those steps of the export.
    explicit ExportFixture(QList<ReelClip> clips = {}, bool withNotes = true)
    {
        meta = addLecture("a", "Recursion: the base case", 4);
        const QString folder = folderOf("a");
        Transcript({}, {{CaptionScript::hinglish, {{"Namaste", 0.3, 0.8, false}, {"sabko.", 0.9, 1.4, false},
                                                    {"Recursion", 1.6, 2.2, false}, {"samjho.", 2.3, 3.0, false}}}},
                   {})
            .write(folder);
        if (withNotes)
            qstest::writeFile(QDir(folder).filePath(NotesDocument::pdfName), "%PDF-1.4 notes\n");
        if (!clips.isEmpty())
            ReelsDocument(clips).write(folder);
        // Made last, because the model reads the class from disk when it is created; anything
        // added later needs a reload.
        model = makeWith({});
    }
    // Returns a copy, so a test can change the class it hands to an export without touching the
    // store.
    Lecture lecture() const { return *model->store()->lecture(meta.id); }
    // The colon in the title becomes a space next to the one already there, hence the two spaces.
    QString target() const { return QDir(into).filePath("Recursion  the base case"); }
};

// Waits for both, because the job shown to the user and the task doing the work are separate.
// Returns false when the time runs out.
bool ended(AppModel &model, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] { return !model.exportJob() && !model.exportTask(); }, timeoutMs);
}

// Lists folders and hidden files too, so that leftovers of an export break the exact comparisons.
// The result is sorted by name.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(AppModelExport, SafeFileNames)
{
    const QString ka = QString::fromUtf8("क");   // 3 bytes in UTF-8
    const QString ki = QString::fromUtf8("कि");  // one character of 6 bytes
    struct Row {
        QString title;
        QString name;
    };
    // Separators and control characters each become a space, and runs aren't merged: "a//b" keeps
    // two. Spaces and dots at the ends go, and if nothing is left the name is "Class". The length
    // limit is applied after that trimming, so 79 letters plus ". more" keep the dot as character
    // 80. A letter with a combining accent counts as one character. In bytes, 66 letters of 3 make
    // 198 and a 67th would make 201; 33 characters of 6 also make 198.
    const Row rows[] = {
        {"Recursion: part 1", "Recursion  part 1"},
        {"Maths/Physics", "Maths Physics"},
        {"a\\b", "a b"},
        {"tab\there\nand\x7f", "tab here and"},
        {"The end.", "The end"},
        {" ..Title.. ", "Title"},
        {"//", "Class"},
        {"/: . :/", "Class"},
        {"", "Class"},
        {"a//b", "a  b"},
        {QString(81, 'x'), QString(80, 'x')},
        {QString(79, 'a') + ". more", QString(79, 'a') + "."},
        {QString(79, 'a') + QString::fromUtf8("e\u0301") + "zz", QString(79, 'a') + QString::fromUtf8("e\u0301")},
        // Within 200 UTF-8 bytes, cut between characters.
        {ka.repeated(80), ka.repeated(66)},
        {ki.repeated(40), ki.repeated(33)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(AppModel::fileName(row.title), row.name);
        // The byte limit is checked for every row, apart from the expected text.
        EXPECT_LE(AppModel::fileName(row.title).toUtf8().size(), 200);
    }
}

// Two of the four reels are kept, so only those are exported. The discarded and undecided ones
// take no number, which makes the files 01 and 02.
TEST(AppModelExport, ExportAllWritesNotesKeptReelsAndTheFullClassIntoTheClassFolder)
{
    ExportFixture f({clip("Base case", 0.2, 0.6, KeepDecision::kept), clip("Bad take", 1.2, 1.6, KeepDecision::discarded),
                     clip("Stack: frames", 1.5, 1.9, KeepDecision::kept), clip("Later", 2.5, 2.9, KeepDecision::undecided)});
    QStringList labels;
    QList<double> progress;
    // Collects each label once but every progress value. The signal also comes when the job has
    // ended, and then there is no job to read.
    QObject::connect(f.model.get(), &AppModel::exportJobChanged, [&] {
        if (const auto &job = f.model->exportJob()) {
            if (labels.isEmpty() || labels.last() != job->label)
                labels << job->label;
            progress << job->progress;
        }
    });

    f.model->exportAll(f.lecture(), f.into);
    // The job is set as soon as the call returns, while the work itself goes on in the event loop.
    ASSERT_TRUE(f.model->exportJob());
    EXPECT_EQ(f.model->exportJob()->lectureID, f.meta.id);
    ASSERT_TRUE(ended(*f.model));

    EXPECT_EQ(f.model->toast()->text, "Saved everything from this class.");
    EXPECT_EQ(f.model->toast()->kind, ToastKind::success);
    EXPECT_EQ(filesIn(f.target()),
              (QStringList{"01 Base case.mp4", "02 Stack  frames.mp4", "Full class.mp4", "Full class.srt", "Notes.pdf"}));
    EXPECT_EQ(qstest::readFile(QDir(f.target()).filePath("Notes.pdf")), "%PDF-1.4 notes\n");
    EXPECT_TRUE(QString::fromUtf8(qstest::readFile(QDir(f.target()).filePath("Full class.srt"))).contains("Namaste"));
    EXPECT_EQ(labels, (QStringList{"Copying notes", "Saving reel 1 of 2", "Saving reel 2 of 2", "Saving the class video"}));
    // Each step's reports fill its share of the bar; the renderer's last 1.0 fills the whole.
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1], progress[i]);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // Everything is revealed in a single call at the end, in the order it was saved. The subtitles
    // are written next to the video but aren't listed.
    ASSERT_EQ(f.revealed.size(), 1u);
    const QDir t(f.target());
    EXPECT_EQ(f.revealed[0], (QStringList{t.filePath("Notes.pdf"), t.filePath("01 Base case.mp4"),
                                          t.filePath("02 Stack  frames.mp4"), t.filePath("Full class.mp4")}));

    // A second export reuses the folder, replaces its files and keeps the others.
    qstest::writeFile(t.filePath("mine.txt"), "keep");
    qstest::writeFile(QDir(f.folderOf("a")).filePath(NotesDocument::pdfName), "%PDF-1.4 edited\n");
    f.model->exportAll(f.lecture(), f.into);
    ASSERT_TRUE(ended(*f.model));
    EXPECT_EQ(qstest::readFile(t.filePath("Notes.pdf")), "%PDF-1.4 edited\n");
    EXPECT_EQ(qstest::readFile(t.filePath("mine.txt")), "keep");
}

// With no kept reel the export falls back to the undecided ones, three here, and the discarded one
// stays out. The second can't be rendered, but the numbers follow the place in the list, so the
// third is still 03 and the labels go from "1 of 3" to "3 of 3".
TEST(AppModelExport, WithoutAKeptReelEveryUndecidedReelGoesAndSkippedReelsKeepTheirNumbers)
{
    ExportFixture f({clip("One", 0.2, 0.6, KeepDecision::undecided), clip("Two", 1.0, 1.4, KeepDecision::undecided),
                     clip("Three", 1.8, 2.2, KeepDecision::undecided), clip("Gone", 2.6, 3.0, KeepDecision::discarded)},
                    false);
    // The change is made to a local copy, which works because the export uses the lecture it is
    // given.
    Lecture lecture = f.lecture();
    lecture.reels[1].end = std::nullopt; // no end time: not renderable
    QStringList labels;
    QObject::connect(f.model.get(), &AppModel::exportJobChanged, [&] {
        if (const auto &job = f.model->exportJob(); job && (labels.isEmpty() || labels.last() != job->label))
            labels << job->label;
    });
    f.model->exportAll(lecture, f.into);
    ASSERT_TRUE(ended(*f.model));
    EXPECT_EQ(filesIn(f.target()), (QStringList{"01 One.mp4", "03 Three.mp4", "Full class.mp4", "Full class.srt"}));
    EXPECT_EQ(labels, (QStringList{"Saving reel 1 of 3", "Saving reel 3 of 3", "Saving the class video"}));
}

TEST(AppModelExport, ASecondExportIsRefusedAndACancelledOneShowsNothing)
{
    ExportFixture f;
    const auto other = f.addLecture("b", "Other class", 3);
    // The second class was added after the fixture had built its model, so the library has to be
    // read again.
    f.model->reloadLibrary();
    f.model->exportAll(f.lecture(), f.into);
    // A copy of the job, to show later that the refused export didn't alter the running one.
    const auto running = f.model->exportJob();
    ASSERT_TRUE(running);

    f.model->exportVideo(*f.model->store()->lecture(other.id), f.dir.filePath("other.mp4"));
    EXPECT_EQ(f.model->toast()->text, "Wait for the current export to finish.");
    EXPECT_EQ(f.model->toast()->kind, ToastKind::info);
    EXPECT_EQ(f.model->exportJob(), running);

    // Taken before cancelling, because the model gives up its task once the export ends.
    const auto task = f.model->exportTask();
    f.model->cancelExport();
    ASSERT_TRUE(finish(task));
    EXPECT_FALSE(f.model->exportJob());
    EXPECT_FALSE(f.model->exportTask());
    // Still the refusal from before: cancelling puts no toast of its own in its place.
    EXPECT_EQ(f.model->toast()->text, "Wait for the current export to finish.");
    EXPECT_TRUE(f.revealed.empty());
    EXPECT_FALSE(QFileInfo::exists(QDir(f.target()).filePath("Full class.mp4")));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("other.mp4")));
}

// A video goes to the path that is asked for, with its subtitles beside it under the same base
// name, and a missing folder is created. Kept reels have no target to choose and land in the reels
// folder of the class.
TEST(AppModelExport, VideoAloneAndKeptReelsAlone)
{
    ExportFixture f({clip("Only", 0.2, 0.6, KeepDecision::kept), clip("Maybe", 1.2, 1.6, KeepDecision::undecided)});
    const QString video = f.dir.filePath("mine/lesson.mp4");
    f.model->exportVideo(f.lecture(), video);
    ASSERT_TRUE(ended(*f.model));
    EXPECT_EQ(f.model->toast()->text, "Saved the video and its subtitles.");
    EXPECT_TRUE(QFileInfo(video).size() > 0);
    EXPECT_TRUE(QFileInfo::exists(f.dir.filePath("mine/lesson.srt")));
    EXPECT_EQ(f.revealed.back(), QStringList{video});

    f.model->exportKeptReels(f.lecture());
    ASSERT_TRUE(ended(*f.model));
    EXPECT_EQ(f.model->toast()->text, "Saved 1 reel.");
    EXPECT_TRUE(QFileInfo::exists(QDir(f.folderOf("a")).filePath("reels/01 Only.mp4")));
    EXPECT_FALSE(QFileInfo::exists(QDir(f.folderOf("a")).filePath("reels/02 Maybe.mp4")));
}

// Unlike the full export, the export of kept reels doesn't fall back to undecided ones, so a
// single undecided reel counts as nothing to export.
TEST(AppModelExport, NothingToExportAndClassesWithoutAFolder)
{
    ExportFixture f({clip("Maybe", 0.2, 0.6, KeepDecision::undecided)});
    f.model->exportKeptReels(f.lecture());
    EXPECT_EQ(f.model->toast()->text, "There's nothing to export from this class yet.");
    EXPECT_FALSE(f.model->exportJob());

    // A sample class has no folder: nothing happens at all.
    f.model->setToast(std::nullopt);
    Lecture sample = f.lecture();
    sample.folder.reset();
    f.model->exportAll(sample, f.into);
    f.model->exportVideo(sample, f.dir.filePath("x.mp4"));
    f.model->exportKeptReels(sample);
    EXPECT_FALSE(f.model->toast());
    EXPECT_FALSE(f.model->exportJob());
}

TEST(AppModelExport, AFolderWhereAFileGoesFailsTheStepAndIsLeftAlone)
{
    ExportFixture f;
    // A folder with something in it stands where the notes should go. It must be neither replaced
    // nor emptied, and as the notes are the first step, the export stops before the video.
    QDir().mkpath(QDir(f.target()).filePath("Notes.pdf/inside"));
    f.model->exportAll(f.lecture(), f.into);
    ASSERT_TRUE(ended(*f.model));
    EXPECT_EQ(f.model->toast()->kind, ToastKind::error);
    EXPECT_TRUE(QFileInfo(QDir(f.target()).filePath("Notes.pdf/inside")).isDir());
    EXPECT_FALSE(QFileInfo::exists(QDir(f.target()).filePath("Full class.mp4"))); // later steps do not run
    EXPECT_TRUE(f.revealed.empty());
}

// Every export target may already be a link to a file elsewhere: the export
// replaces the link and the file it pointed to keeps its bytes.
TEST(AppModelExport, LinkedTargetsAreReplacedAndWhatTheyPointToStays)
{
    ExportFixture f({clip("Base case", 0.2, 0.6, KeepDecision::kept)});
    QTemporaryDir outside;
    const QDir t(f.target());
    QDir().mkpath(t.path());
    const QStringList targets{"Notes.pdf", "01 Base case.mp4", "Full class.mp4", "Full class.srt"};
    for (const QString &name : targets) {
        // The content names its own file, so a mix-up between targets would be noticed too.
        qstest::writeFile(outside.filePath(name), "precious " + name.toUtf8());
        ASSERT_TRUE(QFile::link(outside.filePath(name), t.filePath(name)));
    }
    // The subtitles saved on their own go into the class folder, not the export folder, so this
    // target gets its own link and check.
    const QString captions = QDir(f.folderOf("a")).filePath("captions.srt");
    qstest::writeFile(outside.filePath("captions.srt"), "precious captions");
    ASSERT_TRUE(QFile::link(outside.filePath("captions.srt"), captions));

    f.model->exportAll(f.lecture(), f.into);
    ASSERT_TRUE(ended(*f.model));
    EXPECT_EQ(f.model->toast()->text, "Saved everything from this class.");
    ASSERT_TRUE(f.model->exportSubtitles(f.lecture()));

    for (const QString &name : targets) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(qstest::readFile(outside.filePath(name)), "precious " + name.toUtf8());
        // isFile() follows links and would accept a link to a file, so the link itself has to be
        // ruled out first.
        EXPECT_FALSE(QFileInfo(t.filePath(name)).isSymLink());
        EXPECT_TRUE(QFileInfo(t.filePath(name)).isFile());
    }
    EXPECT_EQ(qstest::readFile(t.filePath("Notes.pdf")), "%PDF-1.4 notes\n");
    EXPECT_EQ(qstest::readFile(outside.filePath("captions.srt")), "precious captions");
    EXPECT_FALSE(QFileInfo(captions).isSymLink());
    EXPECT_TRUE(qstest::readFile(captions).contains("Namaste"));
    // The four targets plus the captions make five files; anything more would mean the export had
    // written through a link into this folder.
    EXPECT_EQ(filesIn(outside.path()).size(), targets.size() + 1);
}

TEST(AppModelExport, QsdevExportAllWritesTheClassFolder)
{
    ExportFixture f({clip("Base case", 0.2, 0.6, KeepDecision::kept)});
    // The tool runs as a separate process and loads the class from its folder, so it shares
    // nothing with the model of the fixture but the files.
    const auto result = qstest::runQsdev({"export-all", f.folderOf("a"), "--into", f.into});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QDir t(f.target());
    // One line for each revealed path in the order of saving, then the text of the toast. The
    // subtitles get no line, although the folder check below finds them.
    EXPECT_EQ(QString::fromUtf8(result.out),
              "saved: " + t.filePath("Notes.pdf") + "\nsaved: " + t.filePath("01 Base case.mp4") + "\nsaved: "
                  + t.filePath("Full class.mp4") + "\nSaved everything from this class.\n");
    EXPECT_EQ(filesIn(f.target()), (QStringList{"01 Base case.mp4", "Full class.mp4", "Full class.srt", "Notes.pdf"}));

    // A class folder that doesn't exist is reported with exit code 2.
    const auto missing = qstest::runQsdev({"export-all", f.dir.filePath("nothing"), "--into", f.into});
    EXPECT_EQ(missing.exitCode, 2);
}
