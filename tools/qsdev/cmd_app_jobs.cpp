// The app model's export and deletion of one lecture folder.
#include "command.h"

#include "app/app_model.h"
#include "library/lecture_folders.h"
#include "notes/notes_maker.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace {

using namespace qs;

// The lecture of a folder as the library scan reads it; prints why when there is none.
std::optional<Lecture> lectureOf(const QString &command, const QString &folder)
{
    // Scans the parent of the folder and picks the entry whose absolute path equals the folder's
    // own. Run in /classes with the argument Optics, it scans /classes and looks for
    // /classes/Optics.
    const QFileInfo info(folder);
    const QString path = info.absoluteFilePath();
    if (info.isDir())
        for (const Lecture &lecture : LectureFolders::scan(info.absolutePath()))
            if (lecture.folder && QFileInfo(*lecture.folder).absoluteFilePath() == path)
                return lecture;
    // Reached for a path that is no folder and for a folder the scan doesn't list. Both callers
    // answer the empty result with exit status 2.
    qsdev::err() << "qsdev " << command << ": “" << folder << "” is not a recorded lecture folder\n";
    return std::nullopt;
}

// An app model holding just that lecture, over settings of its own, so the
// teacher's settings are neither read nor changed.
struct Harness {
    // Declared before the model and so destroyed after it: the folder with the settings file
    // outlasts the model that uses it.
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;

    explicit Harness(const Lecture &lecture)
    {
        AppModel::Collaborators collaborators;
        collaborators.store = std::make_shared<LectureStore>(QList<Lecture>{lecture});
        collaborators.onboardingComplete = true;
        // Draws notes.pdf again after a section goes; no notes are made here.
        collaborators.notes = std::make_shared<NotesMaker>([] { return std::optional<ServerAccess>(); });
        collaborators.defaults = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        AppModel::Seams seams;
        // Where the model would show the files to the user, their paths are printed instead.
        seams.revealFiles = [](const QStringList &paths) {
            for (const QString &path : paths)
                qsdev::out() << "saved: " << path << '\n';
            qsdev::out().flush();
        };
        model = std::make_unique<AppModel>(std::move(collaborators), std::move(seams));
    }

    // The last toast on stdout (success) or stderr (else); the exit status.
    int report(const QString &command) const
    {
        // The toast alone decides the outcome. No toast counts as a failure, and so does a toast
        // of a kind other than success.
        const auto &toast = model->toast();
        if (!toast) {
            qsdev::err() << "qsdev " << command << ": nothing happened\n";
            return 1;
        }
        if (toast->kind == ToastKind::success) {
            qsdev::out() << toast->text << '\n';
            return 0;
        }
        qsdev::err() << "qsdev " << command << ": " << toast->text << '\n';
        return 1;
    }
};

// Exits with 0 on a success toast, 1 on another outcome, 2 when the folder holds no lecture and
// 130 after Ctrl-C.
int exportAll(const QStringList &arguments)
{
    const QString name = QStringLiteral("export-all");
    qsdev::Args args(arguments);
    const auto into = args.option(QStringLiteral("into"));
    if (args.malformed || !into || args.positional.size() != 1)
        return qsdev::usageError(name);
    const auto lecture = lectureOf(name, args.positional[0]);
    if (!lecture)
        return 2;
    // Has to stay in scope for the whole command, since model below is a reference into it.
    Harness harness(*lecture);
    AppModel &model = *harness.model;
    QString label;
    // Progress goes to stderr, which leaves stdout to the saved paths and the final toast. The
    // last label is remembered, so a signal that comes with the same label prints nothing.
    QObject::connect(&model, &AppModel::exportJobChanged, [&] {
        if (const auto &job = model.exportJob(); job && job->label != label) {
            label = job->label;
            qsdev::err() << label << '\n' << Qt::flush;
        }
    });
    model.exportAll(*lecture, QFileInfo(*into).absoluteFilePath());
    // With no task there is nothing to wait for, and report() judges by the toast alone.
    if (const auto task = model.exportTask()) {
        const auto stop = qsdev::interruptToken().stopToken();
        // A stop_callback runs on the thread that requests the stop, or right here if the stop was
        // requested already. The queued call moves cancelExport to the model's own thread.
        std::stop_callback onInterrupt(stop, [&model] {
            QMetaObject::invokeMethod(&model, &AppModel::cancelExport, Qt::QueuedConnection);
        });
        // Runs the event loop, which the queued cancelExport needs in order to be delivered. The
        // task is awaited to its end after a cancel too.
        QCoro::waitFor(TaskHandle::wait(task));
        // 130 is 128 plus 2, the number of SIGINT, the usual shell status for an interrupted
        // command.
        if (stop.stop_requested())
            return 130;
    }
    return harness.report(name);
}

int deleteCommand(const QStringList &arguments)
{
    const QString name = QStringLiteral("delete");
    qsdev::Args args(arguments);
    const auto reel = args.option(QStringLiteral("reel"));
    const auto section = args.option(QStringLiteral("section"));
    const bool notes = args.flag(QStringLiteral("notes"));
    const bool wholeClass = args.flag(QStringLiteral("class"));
    // Adds the four choices as 0 or 1 and asks for exactly one. --reel with --notes gives 2 and is
    // refused; without this test the chain below would quietly pick the reel.
    if (args.malformed || args.positional.size() != 1
        || int(reel.has_value()) + int(section.has_value()) + int(notes) + int(wholeClass) != 1)
        return qsdev::usageError(name);
    const auto lecture = lectureOf(name, args.positional[0]);
    if (!lecture)
        return 2;
    // Text that doesn't parse gives a null QUuid. --notes and --class carry no identifier, so the
    // null test below looks only at the other two options.
    const QUuid item(reel ? *reel : section ? *section : QString());
    if ((reel || section) && item.isNull()) {
        qsdev::err() << "qsdev delete: “" << (reel ? *reel : *section) << "” is not an identifier\n";
        return 2;
    }
    Harness harness(*lecture);
    AppModel &model = *harness.model;
    // Starts as the request for the whole class, which stays in place only for --class: the count
    // above made sure that one of the four was given.
    DeleteRequest request = DeleteRequest::ofLecture(lecture->id);
    if (reel)
        request = DeleteRequest::ofReel(item, lecture->id);
    else if (section)
        request = DeleteRequest::ofSection(item, lecture->id);
    else if (notes)
        request = DeleteRequest::ofNotes(lecture->id);
    // The prompt is printed but not asked; the deletion follows without waiting for an answer.
    const DeletePrompt prompt = model.prompt(request);
    qsdev::err() << prompt.title << '\n' << prompt.message << '\n' << Qt::flush;
    QCoro::waitFor(model.performDelete(request));
    // Deleting one of several sections shows no toast.
    if (section && !model.toast()) {
        // Answered before report(), which would take the missing toast for a failure and return 1.
        qsdev::out() << "Section deleted.\n";
        return 0;
    }
    return harness.report(name);
}

const qsdev::Registration exportAllRegistration{
    {QStringLiteral("export-all"), QStringLiteral("FOLDER --into DIR"),
     QStringLiteral("export the notes PDF, the reels and the full class video of a lecture folder"),
     qsdev::AppKind::Gui, exportAll}};
const qsdev::Registration deleteRegistration{
    {QStringLiteral("delete"), QStringLiteral("FOLDER (--reel ID | --section ID | --notes | --class)"),
     QStringLiteral("delete a reel, a notes section, the notes or the whole class (to the Trash)"),
     qsdev::AppKind::Gui, deleteCommand}};

} // namespace
