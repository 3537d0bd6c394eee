/*
 * Turns a recorded lecture into notes: board pictures and transcript words are split into
 * sections, written up by the server or by the basic writer, drawn as a PDF and saved in the
 * lecture folder. makeNotes drives these steps in order, and new results are first built under
 * temporary names beside the old notes. Once everything is complete, Installation swaps the
 * pictures, PDF and notes file in as one set under the folder lock. Failure or cancellation before
 * the swap leaves the old notes in place, and Leftover objects clear the temporary items.
 */
#include "notes/notes_maker.h"

#include "capture/event_log_document.h"
#include "notes/basic_notes_provider.h"
#include "notes/board_snapshots.h"
#include "notes/board_title.h"
#include "notes/notes_pdf.h"
#include "notes/server_notes_provider.h"
#include "notes/snapshot_detector.h"
#include "library/lecture_folders.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>

namespace qs {

namespace detail {

void runInBackground(std::function<void()> work)
{
    // A read runs at a time per notes run; the spare threads take reads that
    // were given up and are still winding down.
    struct Readers {
        Readers() { pool.setMaxThreadCount(4); }
        QThreadPool pool;
    };
    // All calls share this one pool, so a fifth job waits in its queue until one of the four
    // threads is free.
    static Readers readers;
    readers.pool.start(std::move(work));
}

} // namespace detail

namespace {

const QString kMiddleDot = QStringLiteral(" \u00B7 ");

void report(const StageProgress &progress, const TranscriptionStage &stage)
{
    if (progress)
        progress(stage);
}

// Removes a path (file or folder) when it goes out of scope, unless released.
class Leftover {
public:
    explicit Leftover(QString path = {}) : path_(std::move(path)) {}
    Leftover(const Leftover &) = delete;
    Leftover &operator=(const Leftover &) = delete;
    ~Leftover() { remove(path_); }
    static void remove(const QString &path)
    {
        if (path.isEmpty())
            return;
        const QFileInfo info(path);
        // A link to a folder is removed as a link, leaving the folder's contents alone. The test
        // below asks for links separately because exists() follows them and is false for a
        // dangling one.
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else if (info.exists() || info.isSymLink())
            QFile::remove(path);
    }

private:
    QString path_;
};

QString uniqueSuffix() { return QUuid::createUuid().toString(QUuid::Id128).left(12); }

// Puts new files and folders in place of the old ones, all or none: every old
// entry is moved aside before its replacement moves in, and only removed once
// every replacement is in place. A failure moves everything back.
class Installation {
public:
    // source empty: the target goes away and nothing takes its place.
    void replace(const QString &target, const QString &source)
    {
        Step step{target, source, {}, false};
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            step.aside = target + QStringLiteral(".old-") + uniqueSuffix();
            if (!QDir().rename(target, step.aside))
                fail(QStringLiteral("Couldn't move %1 aside.").arg(QFileInfo(target).fileName()));
        }
        // The step is recorded before the new entry moves in, so that a failed second rename still
        // brings the old entry back.
        steps_.push_back(step);
        if (!source.isEmpty()) {
            if (!QDir().rename(source, target))
                fail(QStringLiteral("Couldn't put %1 in place.").arg(QFileInfo(target).fileName()));
            steps_.back().installed = true;
        }
    }

    void commit()
    {
        for (const Step &step : steps_)
            Leftover::remove(step.aside);
        // With no steps left, the destructor has nothing to roll back. An Installation that goes
        // out of scope without commit undoes its moves.
        steps_.clear();
    }

    ~Installation() { rollBack(); }

private:
    struct Step {
        QString target;
        QString source;
        QString aside;
        bool installed;
    };

    [[noreturn]] void fail(const QString &message)
    {
        rollBack();
        throw FileError(message);
    }

    void rollBack()
    {
        // Steps are undone last first. Within a step the new entry goes back to its source before
        // the old one returns, since QDir::rename does not replace an existing entry.
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
            if (step->installed)
                QDir().rename(step->target, step->source);
            if (!step->aside.isEmpty())
                QDir().rename(step->aside, step->target);
        }
        steps_.clear();
    }

    std::vector<Step> steps_;
};

std::vector<Stroke> readStrokes(const QString &folder)
{
    // Strokes are optional input: an exception while reading the log gives an empty list, and the
    // extraction goes on without them.
    try {
        return EventLogDocument::read(QDir(folder).filePath(QStringLiteral("events.json"))).strokes();
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

NotesError::NotesError(Kind kind)
    : QsError(QStringLiteral(
        "There's no speech and no board writing in this class, so there's nothing to make notes from."))
    , kind_(kind)
{
}

// The title reader and the clock are members, so they can be replaced. The steady clock keeps the
// title deadline unaffected by changes to the system time.
NotesMaker::NotesMaker(ServerAccessProvider server)
    : server(std::move(server))
    , readTitle([](const QString &picture, const CancelToken &cancel) { return BoardTitle::read(picture, cancel); })
    , now([] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    })
{
}

// Drops a picture when SnapshotDetector::contains finds it in any later one, then keeps the last
// three in their order. If the second of five is contained in the third, pictures 1, 3, 4 and 5
// remain and the result is 3, 4 and 5.
std::vector<BoardSnapshot> NotesMaker::pick(const std::vector<BoardSnapshot> &pictures)
{
    std::vector<BoardSnapshot> kept;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        bool held = false;
        for (std::size_t j = i + 1; j < pictures.size() && !held; ++j)
            held = SnapshotDetector::contains(pictures[j].frame, pictures[i].frame);
        if (!held)
            kept.push_back(pictures[i]);
    }
    if (kept.size() > 3)
        kept.erase(kept.begin(), kept.end() - 3);
    return kept;
}

// Replaces section headings with titles read from the board. One time budget covers all sections;
// when it runs out or the run is cancelled, the remaining sections keep the headings they had,
// while titles already found for the current section are still used.
void NotesMaker::applyBoardTitles(std::vector<WrittenSection> &written, const std::vector<SectionRange> &ranges,
                                  const std::vector<BoardSnapshot> &pictures, const QString &folder,
                                  const CancelToken &cancel) const
{
    const double deadline = now() + titleTimeLimit;
    bool over = false;
    for (std::size_t s = 0; s < ranges.size() && s < written.size() && !over; ++s) {
        std::vector<BoardSnapshot> mine;
        for (const int index : ranges[s].snapshots)
            if (index >= 0 && std::size_t(index) < pictures.size())
                mine.push_back(pictures[std::size_t(index)]);
        QStringList titles;
        for (const BoardSnapshot &picture : pick(mine)) {
            const double left = deadline - now();
            // The outer optional is empty when no answer came in time, which ends the whole pass.
            // The inner one is empty when the picture has no title, which just moves on to the
            // next picture.
            std::optional<std::optional<QString>> result;
            if (left > 0 && !cancel.isCancelled()) {
                // The reader and path are copied into the task because a read that was given up
                // may still be running after this function has returned.
                const TitleReader reader = readTitle;
                const QString file = QDir(folder).filePath(picture.file);
                result = answer<std::optional<QString>>(
                    left, [reader, file](const CancelToken &stop) { return reader(file, stop); }, cancel);
            }
            if (!result) {
                over = true;
                break;
            }
            if (!*result)
                continue;
            const QString &title = **result;
            const bool known = std::any_of(titles.begin(), titles.end(), [&](const QString &t) {
                return t.compare(title, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                titles << title;
        }
        if (!titles.isEmpty())
            written[s].heading = titles.mid(0, 2).join(kMiddleDot);
    }
}

// Tries the server when it is allowed, gives access and at least one section has words; otherwise
// the basic writer does the work. A server failure also falls back to basic, with the reason in
// aiSkipped, unless the folder already holds AI notes.
NotesMaker::Written NotesMaker::writeSections(const std::vector<SectionText> &texts, const QString &folder,
                                              const LectureMeta &meta, CaptionScript script, bool basicOnly,
                                              const CancelToken &cancel) const
{
    Written result;
    std::optional<ServerAccess> access;
    if (!basicOnly && server)
        access = server();
    const bool anyWords = std::any_of(texts.begin(), texts.end(), [](const SectionText &t) { return !t.words.isEmpty(); });
    if (access && anyWords) {
        try {
            result.sections = ServerNotesProvider(*access, meta.id, session).write(texts, meta.title, script, cancel);
            result.mode = NotesMode::ai;
            return result;
        } catch (const Cancelled &) {
            throw;
        } catch (const std::exception &error) {
            // A failure that came about while the run was being cancelled is reported as a
            // cancellation and does not lead to basic notes.
            cancel.throwIfCancelled();
            const auto earlier = NotesDocument::read(folder);
            // Rethrowing keeps the existing AI notes from being replaced by basic ones over a
            // server failure.
            if (earlier && earlier->mode == NotesMode::ai)
                throw;
            // Transport errors are tested first so that they get the fixed unreachable text
            // instead of their own message.
            if (dynamic_cast<const TransportError *>(&error))
                result.aiSkipped = unreachable;
            else if (const auto *known = dynamic_cast<const QsError *>(&error))
                result.aiSkipped = known->message();
            else
                result.aiSkipped = QStringLiteral("The notes server couldn't be used.");
        }
    }
    result.sections = BasicNotesProvider().write(texts, meta.title, script, cancel);
    result.mode = NotesMode::basic;
    return result;
}

NotesDocument NotesMaker::makeNotes(const QString &folder, const LectureMeta &meta, const Transcript &transcript,
                                    bool basicOnly, const StageProgress &progress, const CancelToken &cancel)
{
    const QDir dir(folder);
    // When the transcript lacks the chosen script, hinglish is used; if that is missing too, the
    // word list is empty and the notes rest on the pictures alone.
    const CaptionScript script = transcript.wordsFor(meta.script) ? meta.script : CaptionScript::hinglish;
    const QList<TranscriptWord> words = transcript.wordsFor(script).value_or(QList<TranscriptWord>{});

    report(progress, TranscriptionStage::findingBoard(0));
    std::vector<Stroke> strokes = readStrokes(folder);

    const QString work = dir.filePath(workFolder);
    // Clears the work folder on every way out. After a successful swap the folder has been renamed
    // away, so there is nothing left under this path.
    const Leftover workLeftover(work);
    std::vector<BoardSnapshot> pictures;
    try {
        pictures = BoardSnapshots::extract(
            dir.filePath(LectureFolders::movieName), std::move(strokes), folder, workFolder,
            [&progress](double fraction) { report(progress, TranscriptionStage::findingBoard(fraction)); }, cancel);
    } catch (const SnapshotError &error) {
        // A movie without video still allows notes from the spoken words; other snapshot errors
        // end the run.
        if (error.kind() != SnapshotError::Kind::noVideo)
            throw;
    }
    if (words.isEmpty() && pictures.empty())
        throw NotesError();

    report(progress, TranscriptionStage::writingNotes());
    std::vector<double> times;
    for (const BoardSnapshot &picture : pictures)
        times.push_back(picture.time);
    // The picture times go in with the words, and each range's snapshots are indexes into
    // pictures, so that vector must keep its order from here on.
    const std::vector<SectionRange> ranges = SectionSplitter::split(words, meta.duration, times);
    std::vector<SectionText> texts;
    for (const SectionRange &range : ranges)
        texts.push_back({range.start, range.end, range.words});

    Written written = writeSections(texts, folder, meta, script, basicOnly, cancel);
    cancel.throwIfCancelled();
    // Board titles replace headings from the basic writer only; AI headings stay as written.
    if (written.mode == NotesMode::basic)
        applyBoardTitles(written.sections, ranges, pictures, folder, cancel);
    cancel.throwIfCancelled();

    // The PDF is drawn from the pictures still in the work folder.
    QList<NotesSection> drawn;
    for (std::size_t i = 0; i < ranges.size() && i < written.sections.size(); ++i) {
        std::vector<BoardSnapshot> mine;
        for (const int index : ranges[i].snapshots)
            if (index >= 0 && std::size_t(index) < pictures.size())
                mine.push_back(pictures[std::size_t(index)]);
        QStringList files;
        // The same pick serves applyBoardTitles, so headings are read from the pictures the
        // section shows.
        for (const BoardSnapshot &picture : pick(mine))
            files << picture.file;
        drawn.append({QUuid::createUuid(), written.sections[i].heading, written.sections[i].keyPoints,
                      ranges[i].start, ranges[i].end, BoardTopic::empty, files});
    }
    NotesDocument notes(written.mode, script, drawn, pictures.empty(), 0);
    notes.aiSkipped = written.aiSkipped;
    const NotesPDF::Rendered pdf = NotesPDF::render(notes, meta, folder);

    // The saved notes must name the final folder, but the PDF needed the work folder paths, so
    // this comes after render. It also has to precede encode, as does the page count.
    for (NotesSection &section : notes.sections)
        for (QString &path : section.snapshots)
            path.replace(workFolder, NotesDocument::snapshotFolder);
    notes.pageCount = pdf.pages;
    const QByteArray document = notes.encode();

    // Both files are complete on disk before anything of the old notes moves.
    const QString suffix = QStringLiteral(".new-") + uniqueSuffix();
    const QString pdfFile = dir.filePath(NotesDocument::pdfName + suffix);
    const QString jsonFile = dir.filePath(NotesDocument::fileName + suffix);
    const Leftover pdfLeftover(pdfFile);
    const Leftover jsonLeftover(jsonFile);
    writeFileAtomically(pdfFile, pdf.data);
    writeFileAtomically(jsonFile, document);

    // Under the folder's lock: an edit saved meanwhile lands before the new notes, never over them.
    const auto lock = LectureFolders::lockFolder(folder);
    // Declared after the lock and the Leftover objects, so it is destroyed first: a rollback moves
    // the new files back to their temporary names while the lock is held, and the Leftovers then
    // delete them.
    Installation installation;
    // Without pictures the source is empty, so snapshots from earlier notes are removed and not
    // left beside notes that don't use them.
    installation.replace(dir.filePath(NotesDocument::snapshotFolder), pictures.empty() ? QString() : work);
    installation.replace(dir.filePath(NotesDocument::pdfName), pdfFile);
    installation.replace(dir.filePath(NotesDocument::fileName), jsonFile);
    installation.commit();
    return notes;
}

int NotesMaker::writePDF(const NotesDocument &notes, const QString &folder, const LectureMeta &meta)
{
    // The PDF goes to its final name directly, without the temporary files and swap of makeNotes.
    return NotesPDF::write(notes, meta, folder, QDir(folder).filePath(NotesDocument::pdfName));
}

} // namespace qs
