#include "command.h"

#include "capture/event_log_document.h"
#include "notes/board_snapshots.h"

#include <QDir>
#include <QFileInfo>

namespace {

int snapshots(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    if (args.malformed || args.positional.size() < 2 || args.positional.size() > 3)
        return qsdev::usageError(QStringLiteral("snapshots"));
    const QString movie = args.positional.first();
    const QString out = args.positional.last();
    std::vector<qs::Stroke> strokes;
    if (args.positional.size() == 3)
        strokes = qs::BoardSnapshots::strokes(qs::EventLogDocument::read(args.positional.at(1)));
    if (!QDir().mkpath(out)) {
        qsdev::err() << "qsdev snapshots: couldn't create " << out << '\n';
        return 1;
    }
    const auto pictures = qs::BoardSnapshots::extract(movie, std::move(strokes), out, QStringLiteral("snapshots"),
                                                      {}, qsdev::interruptToken());
    if (pictures.empty())
        qsdev::out() << "no board pictures\n";
    for (const auto &p : pictures)
        qsdev::out() << QString::number(p.time, 'f', 1) << '\t' << QDir(out).filePath(p.file) << '\n';
    return 0;
}

const qsdev::Registration snapshotsCommand{{QStringLiteral("snapshots"), QStringLiteral("MOVIE [events.json] OUT"),
                                            QStringLiteral("pick the board pictures of a movie into OUT/snapshots"),
                                            qsdev::AppKind::Gui, snapshots}};

} // namespace
