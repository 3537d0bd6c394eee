#pragma once

#include "qstring_print.h"
#include "support/test_support.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

namespace qstest {

// Makes a small movie with the ffmpeg tool; the arguments go between the
// program name and the output path.
inline QString makeMovie(const QDir &dir, const QString &name, const QStringList &args)
{
    const QString path = dir.filePath(name);
    const ProcessResult result =
        runProgram(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args + QStringList{path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return path;
}

// A tiny video stream to keep every movie a real movie.
inline QStringList tinyVideo(double seconds)
{
    return {"-f", "lavfi", "-i", QStringLiteral("color=c=black:s=32x32:r=5:d=%1").arg(seconds)};
}

} // namespace qstest
