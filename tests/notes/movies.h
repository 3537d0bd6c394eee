#pragma once

#include "support/test_support.h"

#include <QString>
#include <QStringList>

// Test movies made with the ffmpeg program from its generated sources.
namespace notestest {

// Runs ffmpeg quietly, overwriting output; returns its error text when it fails.
inline QString ffmpeg(const QStringList &args)
{
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-y")};
    all << args;
    const auto result = qstest::runProgram(QStringLiteral("ffmpeg"), all, 120000);
    if (result.exitCode == 0 && !result.crashed)
        return {};
    return QString::fromUtf8(result.err);
}

// A white board of size (e.g. "1280x720") and seconds at fps, with a black bar
// appearing every ten seconds from 2.2 s, and optionally a red square moving
// in the top-right corner all the time.
inline QString boardMovie(const QString &path, const QString &size, double seconds, int fps, bool square)
{
    const QStringList parts = size.split(QLatin1Char('x'));
    const int w = parts.value(0).toInt();
    QString chain = QStringLiteral("[0:v]");
    QStringList bars;
    for (int k = 0; k * 10 + 2.2 < seconds; ++k)
        bars << QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=black:t=fill:enable='gte(t,%5)'")
                    .arg(w / 12).arg(w / 8 + k * w / 16).arg(w * 5 / 8).arg(w / 40).arg(2.2 + 10 * k);
    QString filter = chain + bars.join(QLatin1Char(',')) + QStringLiteral("[board]");
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=white:s=%1:r=%2:d=%3").arg(size).arg(fps).arg(seconds)};
    if (square) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("color=c=red:s=%1x%1:r=%2:d=%3").arg(w / 32).arg(fps).arg(seconds);
        filter += QStringLiteral(";[board][1:v]overlay=x='%1+%2*sin(t*5)':y='%2+%2*cos(t*5)'[out]")
                      .arg(w - w / 10).arg(w / 64);
    } else {
        filter += QStringLiteral(";[board]null[out]");
    }
    args << QStringLiteral("-filter_complex") << filter << QStringLiteral("-map") << QStringLiteral("[out]")
         << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << path;
    return ffmpeg(args);
}

} // namespace notestest
