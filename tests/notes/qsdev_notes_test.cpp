#include "movies.h"

#include "capture/event_log_document.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qstest::runQsdev;

namespace {

// Output lines as one text, so a mismatch prints readably.
std::string lines(const QByteArray &out)
{
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('\n')).toStdString();
}

std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(QsdevNotes, SnapshotsOfABoardMovieWithAndWithoutAMovingSquare)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.mp4");
    const QString square = dir.filePath("square.mp4");
    ASSERT_EQ(notestest::boardMovie(plain, "1280x720", 40, 10, false), QString());
    ASSERT_EQ(notestest::boardMovie(square, "1280x720", 40, 10, true), QString());

    const QStringList expected{"5.5\t%1/snapshots/001.jpg", "15.5\t%1/snapshots/002.jpg",
                               "25.5\t%1/snapshots/003.jpg", "35.5\t%1/snapshots/004.jpg"};
    for (const QString &movie : {plain, square}) {
        SCOPED_TRACE(movie.toStdString());
        const QString out = QDir(dir.path()).filePath(QFileInfo(movie).baseName());
        const auto result = runQsdev({"snapshots", movie, out});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        QStringList want;
        for (const QString &line : expected)
            want << line.arg(out);
        EXPECT_EQ(lines(result.out), lines(want));
        for (int k = 1; k <= 4; ++k) {
            const QImage picture(QStringLiteral("%1/snapshots/%2.jpg").arg(out).arg(k, 3, 10, QLatin1Char('0')));
            EXPECT_EQ(picture.size(), QSize(1280, 720));
        }
    }
}

TEST(QsdevNotes, SnapshotsWaitForThePenToRest)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("board.mp4");
    ASSERT_EQ(notestest::boardMovie(movie, "640x360", 11, 10, false), QString());

    // The pen writes from 3 s to 4 s: the first picture waits until 7.5 s.
    using qs::InputEvent;
    qs::EventLogDocument log({640, 360}, {});
    InputEvent down;
    down.t = 3.0;
    down.type = InputEvent::Kind::down;
    InputEvent up = down;
    up.t = 4.0;
    up.type = InputEvent::Kind::up;
    log.events = {down, up};
    const QString events = dir.filePath("events.json");
    log.write(events);

    const auto result = runQsdev({"snapshots", movie, events, dir.filePath("out")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(lines(result.out), lines(QStringList{QStringLiteral("7.5\t%1/snapshots/001.jpg").arg(dir.filePath("out"))}));

    const auto bad = runQsdev({"snapshots", dir.filePath("missing.mov"), dir.filePath("out")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(runQsdev({"snapshots", movie}).exitCode, 2);
}
