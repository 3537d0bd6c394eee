/*
 * Deletes a class, its notes, a section, a reel or a key point, and words the question asked
 * beforehand. A DeleteRequest goes to prompt for the text and to performDelete for the work, which
 * picks the routine by kind; key points are deleted without a request. Deleting a class, or notes
 * that have a job entry, first awaits stopWork, so that the job doesn't write into a folder whose
 * contents are moving. Files go to the Trash, the shared store_ is brought in line, and a toast
 * reports failures. The coroutines hold a QPointer and return if the model is gone after a wait.
 */
#include "app/app_model.h"

#include "library/lecture_folders.h"
#include "platform/qs_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace qs {
namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

QString errorText(const std::exception &error)
{
    // A QsError's own message is shown to the user; the what() of another exception is replaced by
    // the general sentence.
    if (const auto *qs = dynamic_cast<const QsError *>(&error))
        return qs->message();
    return QStringLiteral("Something went wrong.");
}

// The still of a reel, only when the document names it as "reels/<name>.jpg"
// and that is a regular file: a crafted path never reaches the Trash.
std::optional<QString> stillInside(const QString &folder, const QString &picture)
{
    // The name may hold no slash or backslash, so the path can't climb or descend: "reels/a.jpg"
    // matches, "reels/../a.jpg" and "reels/b/a.jpg" don't.
    static const QRegularExpression shape(QStringLiteral("^reels/[^/\\\\]+\\.jpg$"));
    if (!shape.match(picture).hasMatch())
        return std::nullopt;
    // The pattern judges only the text. If the reels folder were itself a link, a well-formed name
    // would still lead out of the class folder.
    if (QFileInfo(QDir(folder).filePath(ReelsDocument::folderName)).isSymLink())
        return std::nullopt;
    const QString path = QDir(folder).filePath(picture);
    const QFileInfo info(path);
    // isFile() follows links and is true for a link to a file, so links need a test of their own.
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    return path;
}

// Shown when an edit of the notes was not written; the library is then read
// again, so the class shows what its folder holds.
const QString sectionNotDeleted = QStringLiteral("The section couldn't be deleted: notes.json couldn't be saved.");
const QString keyPointNotDeleted = QStringLiteral("The key point couldn't be deleted: notes.json couldn't be saved.");

} // namespace

// Builds title, explanation and button text from the store and changes nothing. A class that is no
// longer there gets neutral wording such as "this class".
DeletePrompt AppModel::prompt(const DeleteRequest &request) const
{
    const auto lecture = store_->lecture(request.lecture);
    switch (request.kind) {
    case DeleteRequest::Kind::lecture:
        return {QStringLiteral("Delete %1?").arg(lecture ? quoted(lecture->title) : QStringLiteral("this class")),
                lecture && lecture->folder
                    ? QStringLiteral("The recording, notes and reels of this class move to the Trash. You can put "
                                     "them back from there.")
                    : QStringLiteral("This removes the sample class."),
                QStringLiteral("Delete class")};
    case DeleteRequest::Kind::notes:
        return {QStringLiteral("Delete the notes of %1?")
                    .arg(lecture ? quoted(lecture->title) : QStringLiteral("this class")),
                QStringLiteral("The notes, notes.pdf and board pictures move to the Trash. The recording stays, so "
                               "you can make notes again."),
                QStringLiteral("Delete notes")};
    case DeleteRequest::Kind::section: {
        std::optional<QString> heading;
        if (lecture)
            for (const NotesSection &section : lecture->sections)
                if (section.id == request.item) {
                    heading = section.heading;
                    break;
                }
        // A single section gets the wording for all notes because deleteSection then hands over to
        // deleteNotes.
        return {QStringLiteral("Delete %1 from the notes?").arg(heading ? quoted(*heading) : QStringLiteral("this section")),
                lecture && lecture->sections.size() == 1
                    ? QStringLiteral("It is the only section, so the notes are deleted with it.")
                    : QStringLiteral("The section leaves the notes and notes.pdf."),
                QStringLiteral("Delete section")};
    }
    case DeleteRequest::Kind::reel: {
        QString title;
        if (lecture)
            for (const Reel &reel : lecture->reels)
                if (reel.id == request.item) {
                    title = reel.title;
                    break;
                }
        // The title is empty both for an unknown reel and for one without a title, so both get the
        // question without a name.
        return {title.isEmpty() ? QStringLiteral("Delete this reel?")
                                : QStringLiteral("Delete the reel %1?").arg(quoted(title)),
                QStringLiteral("The recording stays, and so do videos you have already exported."),
                QStringLiteral("Delete reel")};
    }
    }
    return {};
}

// The request is taken by value: the coroutine's frame must own it while a deletion is suspended.
QCoro::Task<void> AppModel::performDelete(DeleteRequest request)
{
    switch (request.kind) {
    case DeleteRequest::Kind::lecture: co_await deleteLecture(request.lecture); break;
    case DeleteRequest::Kind::notes: co_await deleteNotes(request.lecture); break;
    case DeleteRequest::Kind::section: co_await deleteSection(request.item, request.lecture); break;
    case DeleteRequest::Kind::reel: deleteReel(request.item, request.lecture); break;
    }
}

// Cancels the class's job and export and waits for each to end, so a caller can move files
// afterwards. Jobs and exports of other classes go on.
QCoro::Task<void> AppModel::stopWork(QUuid lecture)
{
    QPointer<AppModel> self(this);
    std::shared_ptr<TaskHandle> job;
    // The handle is taken before cancelling, since runJob resets runningJob_ as it ends and there
    // would be nothing left to wait for.
    if (runningJob_ && runningJob_->first == lecture)
        job = runningJob_->second;
    cancelTranscription(lecture);
    QCoro::Task<void> jobEnded = TaskHandle::wait(job);
    co_await jobEnded;
    if (!self)
        co_return;
    // Looked at only after the first wait, because the export may have ended or changed in the
    // meantime.
    if (exportJob_ && exportJob_->lectureID == lecture && exportTask_) {
        std::shared_ptr<TaskHandle> task = exportTask_;
        task->cancel();
        QCoro::Task<void> exportEnded = TaskHandle::wait(task);
        co_await exportEnded;
    }
}

// Takes the class out of the store, stops its work, then moves its folder. The order matters: a
// job still running could write into the folder during the move.
QCoro::Task<void> AppModel::deleteLecture(QUuid id)
{
    QPointer<AppModel> self(this);
    const auto lecture = store_->lecture(id);
    if (!lecture)
        co_return;
    if (openLectureID_ == id)
        setOpenLectureID(std::nullopt);
    // Removed before the wait, so the class is gone from the store while its job winds down.
    store_->remove(id);
    co_await stopWork(id);
    if (!self)
        co_return;
    if (lecture->folder) {
        try {
            moveToTrash(*lecture->folder);
        } catch (const std::exception &error) {
            // The entry has already left the store, so reading the library again is what brings
            // back a class whose folder stayed.
            reloadLibrary();
            show(QStringLiteral("That class couldn't be moved to the Trash: ") + errorText(error), ToastKind::error);
            co_return;
        }
    }
    // Removed a second time: a reloadLibrary() during the wait may have found the folder, which
    // was still in place, and listed the class again.
    store_->remove(id);
    show(QStringLiteral("Deleted ") + quoted(lecture->title) + QStringLiteral("."), ToastKind::success);
}

QCoro::Task<void> AppModel::deleteNotes(QUuid id)
{
    QPointer<AppModel> self(this);
    const auto lecture = store_->lecture(id);
    if (!lecture)
        co_return;
    // Only a notes job is stopped, as it would write the notes anew after the deletion. A failed
    // one matches too, and cancelTranscription then clears its entry.
    if (const auto job = jobs_.find(id); job != jobs_.end() && job->second.kind == TranscriptionJob::Kind::notes) {
        co_await stopWork(id);
        if (!self)
            co_return;
    }
    // Without a folder there are no files, so the store's copy is all there is to empty.
    if (!lecture->folder) {
        store_->update(id, [](Lecture &l) {
            l.sections.clear();
            l.notesPageCount = 0;
        });
    } else {
        const QDir folder(*lecture->folder);
        for (const QString &name : {NotesDocument::fileName, NotesDocument::pdfName, NotesDocument::snapshotFolder}) {
            const QString path = folder.filePath(name);
            const QFileInfo item(path);
            // exists() follows a link and is false when its target is missing; the second test
            // keeps such a dangling link from being skipped.
            if (!item.exists() && !item.isSymLink())
                continue;
            try {
                // A link goes itself; what it points to is never followed.
                if (item.isSymLink()) {
                    QFile link(path);
                    if (!link.remove())
                        throw FileError(link.errorString());
                } else {
                    moveToTrash(path);
                }
            } catch (const std::exception &error) {
                // Items earlier in the list may already be gone and later ones are not tried, so
                // the library is read again to show what is left.
                reloadLibrary();
                show(QStringLiteral("The notes couldn't be moved to the Trash: ") + errorText(error),
                     ToastKind::error);
                co_return;
            }
        }
        reloadLibrary();
    }
    show(QStringLiteral("Notes deleted."), ToastKind::success);
}

// Unknown classes and sections are ignored without a toast. The last section takes the notes with
// it; otherwise the store is updated and the PDF drawn again.
QCoro::Task<void> AppModel::deleteSection(QUuid section, QUuid id)
{
    QPointer<AppModel> self(this);
    const auto lecture = store_->lecture(id);
    if (!lecture)
        co_return;
    const auto matches = [section](const NotesSection &s) { return s.id == section; };
    if (std::none_of(lecture->sections.begin(), lecture->sections.end(), matches))
        co_return;
    if (lecture->sections.size() == 1) {
        co_await deleteNotes(id);
        co_return;
    }
    if (!store_->update(id, [matches](Lecture &l) { l.sections.removeIf(matches); })) {
        reloadLibrary();
        show(sectionNotDeleted, ToastKind::error);
        co_return;
    }
    // Drawn again so the PDF never shows a deleted section.
    redrawNotesPDF(id);
}

void AppModel::deleteReel(const QUuid &reel, const QUuid &id)
{
    const auto lecture = store_->lecture(id);
    if (!lecture)
        return;
    // An active reels job works on the same document, so the user is asked to wait instead of
    // having the job cancelled.
    if (const auto job = jobs_.find(id);
        job != jobs_.end() && job->second.kind == TranscriptionJob::Kind::reels && job->second.isActive()) {
        show(QStringLiteral("Wait until Quillstead has finished cutting reels."), ToastKind::info);
        return;
    }
    if (lecture->folder) {
        const QString folder = *lecture->folder;
        std::optional<QString> still;
        {
            // Held from reading to writing, so another holder of this lock can't change the
            // document in between. It is released before the still is moved.
            const auto lock = LectureFolders::lockFolder(folder);
            if (auto document = ReelsDocument::read(folder)) {
                std::optional<QString> picture;
                // The picture's name has to be noted before removeIf, which drops the clip that
                // carries it.
                for (const ReelClip &clip : document->clips)
                    if (clip.id == reel) {
                        picture = clip.picture;
                        break;
                    }
                document->clips.removeIf([&reel](const ReelClip &clip) { return clip.id == reel; });
                try {
                    document->write(folder);
                } catch (const std::exception &error) {
                    show(QStringLiteral("The reel couldn't be deleted: ") + errorText(error), ToastKind::error);
                    return;
                }
                // Reached only after the write succeeded: a failed write returns above and leaves
                // the still with its reel.
                if (picture)
                    still = stillInside(folder, *picture);
            }
        }
        if (still) {
            // The reel has already left the document, so a still that can't be moved doesn't count
            // as a failure.
            try {
                moveToTrash(*still);
            } catch (const std::exception &) {
            }
        }
    }
    // For a class without a folder this is the whole deletion.
    store_->update(id, [&reel](Lecture &l) { l.reels.removeIf([&reel](const Reel &r) { return r.id == reel; }); });
    show(QStringLiteral("Reel deleted."), ToastKind::success);
}

// The position is an index from 0 into the section's key points: with three points, 0 to 2 are
// valid and 3 is ignored. Success shows no toast.
void AppModel::deleteKeyPoint(int position, const QUuid &section, const QUuid &id)
{
    const auto lecture = store_->lecture(id);
    if (!lecture)
        return;
    const auto found = std::find_if(lecture->sections.begin(), lecture->sections.end(),
                                    [&section](const NotesSection &s) { return s.id == section; });
    if (found == lecture->sections.end() || position < 0 || position >= found->keyPoints.size())
        return;
    const bool saved = store_->update(id, [position, &section](Lecture &l) {
        for (NotesSection &s : l.sections)
            if (s.id == section) {
                // Checked again because this list belongs to the Lecture that update passes in,
                // not to the one examined above.
                if (position >= 0 && position < s.keyPoints.size())
                    s.keyPoints.removeAt(position);
                return;
            }
    });
    if (!saved) {
        reloadLibrary();
        show(keyPointNotDeleted, ToastKind::error);
    }
}

} // namespace qs
