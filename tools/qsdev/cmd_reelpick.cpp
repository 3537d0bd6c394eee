/*
 * Has a reel maker pick clips from one lecture folder and prints them as tab-separated rows.
 * Arguments, metadata and server access are checked in that order before the maker runs, and a
 * wrong argument or failed access setup is kept apart from a failing pick by the exit code.
 */
#include "command.h"
#include "server_option.h"

#include "accounts/account_client.h"
#include "library/lecture_folders.h"
#include "library/transcript.h"
#include "platform/json.h"
#include "reels/reel_maker.h"

#include <QDir>

namespace {

QString seconds(double value) { return QString::number(value, 'f', 1); }

int reels(const QStringList &arguments)
{
    const QString name = QStringLiteral("reels");
    qsdev::Args args(arguments);
    const qsdev::ServerOption serverOption = qsdev::takeServerOption(args);
    if (args.malformed || args.positional.size() != 1 || !serverOption.complete())
        return qsdev::usageError(name);
    const QString folder = QDir(args.positional.first()).absolutePath();

    const std::optional<qs::LectureMeta> meta = qs::LectureFolders::meta(folder);
    if (!meta) {
        qsdev::err() << "qsdev reels: " << folder << " has no readable meta.json\n";
        return 1;
    }
    // An unreadable transcript counts as an empty one, so it doesn't end the command here.
    const qs::Transcript transcript = qs::Transcript::read(folder).value_or(qs::Transcript());

    std::optional<qs::ServerAccess> access;
    if (!qsdev::serverAccess(name, serverOption, access))
        return 2;

    qs::ReelMaker maker([access] { return access; });
    // The rows are printed after pickReels has returned the whole document, so an error thrown
    // while picking leaves no partial list on the output.
    try {
        const qs::ReelsDocument document =
            maker.pickReels(folder, *meta, transcript, {}, qsdev::interruptToken());
        // A clip without a picture prints "-" in that place, so each row keeps six columns: id,
        // start, end, duration, picture and title.
        for (const qs::ReelClip &clip : document.clips)
            qsdev::out() << qs::uuidText(clip.id) << '\t' << seconds(clip.start) << '\t' << seconds(clip.end) << '\t'
                         << seconds(clip.duration) << '\t' << clip.picture.value_or(QStringLiteral("-")) << '\t'
                         << clip.title << '\n';
    } catch (const qs::QsError &error) {
        qsdev::err() << "qsdev reels: " << error.message() << '\n';
        return 1;
    }
    return 0;
}

const qsdev::Registration reelsCommand{{QStringLiteral("reels"), QStringLiteral("FOLDER [--server URL --session S]"),
                                        QStringLiteral("pick a lecture folder's reels: reels/reels.json and the stills"),
                                        qsdev::AppKind::Gui, reels}};

} // namespace
