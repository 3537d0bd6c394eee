#include "command.h"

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
    const std::optional<QString> server = args.option(QStringLiteral("server"));
    const std::optional<QString> session = args.option(QStringLiteral("session"));
    if (args.malformed || args.positional.size() != 1 || server.has_value() != session.has_value())
        return qsdev::usageError(name);
    const QString folder = QDir(args.positional.first()).absolutePath();

    const std::optional<qs::LectureMeta> meta = qs::LectureFolders::meta(folder);
    if (!meta) {
        qsdev::err() << "qsdev reels: " << folder << " has no readable meta.json\n";
        return 1;
    }
    const qs::Transcript transcript = qs::Transcript::read(folder).value_or(qs::Transcript());

    std::optional<qs::ServerAccess> access;
    if (server) {
        const std::optional<QUrl> url = qs::serverAddress(*server, QString());
        if (!url) {
            qsdev::err() << "qsdev reels: the server address must be https, or plain http to this computer.\n";
            return 2;
        }
        access = qs::ServerAccess(*url, *session);
    }

    qs::ReelMaker maker([access] { return access; });
    try {
        const qs::ReelsDocument document =
            maker.pickReels(folder, *meta, transcript, {}, qsdev::interruptToken());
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
