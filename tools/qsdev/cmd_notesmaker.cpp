/*
 * Makes notes for one lecture folder and prints a tab-separated summary of them. The handler
 * checks the arguments first, then reads the folder's metadata and transcript, then settles server
 * access, and runs the maker last, so a failure in an earlier step ends the command before note
 * making starts. The registration at the end ties the handler to its command name during static
 * initialisation.
 */
#include "command.h"
#include "server_option.h"

#include "accounts/account_client.h"
#include "library/lecture_folders.h"
#include "library/lecture_meta.h"
#include "library/transcript.h"
#include "notes/notes_maker.h"
#include "platform/atomic_file.h"

#include <QDir>

namespace {

QString seconds(double value) { return QString::number(value, 'f', 1); }

int notes(const QStringList &arguments)
{
    const QString name = QStringLiteral("notes");
    qsdev::Args args(arguments);
    const bool basic = args.flag(QStringLiteral("basic"));
    const qsdev::ServerOption serverOption = qsdev::takeServerOption(args);
    if (args.malformed || args.positional.size() != 1 || !serverOption.complete())
        return qsdev::usageError(name);
    const QString folder = QDir(args.positional.first()).absolutePath();

    QByteArray metaData;
    if (!qs::readWholeFile(QDir(folder).filePath(qs::LectureFolders::metaName), metaData)) {
        qsdev::err() << "qsdev notes: " << folder << " has no meta.json\n";
        return 1;
    }
    const auto meta = qs::LectureMeta::decode(metaData);
    if (!meta) {
        qsdev::err() << "qsdev notes: meta.json of " << folder << " doesn't decode\n";
        return 1;
    }
    // A folder whose transcript can't be read is not refused: an empty transcript takes its place.
    // The metadata above has no such fallback and ends the command with 1.
    const qs::Transcript transcript = qs::Transcript::read(folder).value_or(qs::Transcript());

    std::optional<qs::ServerAccess> access;
    if (!qsdev::serverAccess(name, serverOption, access))
        return 2;
    // The lambda holds its own copy of access, so each call the maker makes gets the same value.
    qs::NotesMaker maker([access] { return access; });
    const qs::NotesDocument document =
        maker.makeNotes(folder, *meta, transcript, basic, {}, qsdev::interruptToken());

    qsdev::out() << "mode\t" << qs::rawValue(document.mode) << '\n';
    if (document.aiSkipped)
        qsdev::out() << "aiSkipped\t" << *document.aiSkipped << '\n';
    qsdev::out() << "pages\t" << document.pageCount << '\n';
    for (qsizetype i = 0; i < document.sections.size(); ++i) {
        const qs::NotesSection &section = document.sections[i];
        // Rows count from 1 while the index starts at 0, and times are cut to one decimal, so a
        // first section starting at 12.34 prints as 1 and 12.3.
        qsdev::out() << (i + 1) << '\t' << seconds(section.start) << '\t' << seconds(section.end) << '\t'
                     << section.heading << '\t' << section.snapshots.join(QLatin1Char(',')) << '\n';
    }
    return 0;
}

const qsdev::Registration notesCommand{{QStringLiteral("notes"),
                                        QStringLiteral("FOLDER [--basic] [--server URL --session TOKEN]"),
                                        QStringLiteral("make a lecture folder's notes: snapshots, notes.pdf, notes.json"),
                                        qsdev::AppKind::Gui, notes}};

} // namespace
