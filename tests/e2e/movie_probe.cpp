/*
 * Runs external programs for the end-to-end tests and turns what they print into values a test can
 * compare. The two readers pass a file path to a media or PDF tool, record a test failure if it
 * exits with an error, and still return a value parsed from whatever came out. The refusal check
 * starts the command itself in a changed environment and inspects its exit code, its error text
 * and the disk.
 */
#include "movie_probe.h"

#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace e2e {

using qstest::ProcessResult;
using qstest::runProgram;

Probe probe(const QString &movie)
{
    const ProcessResult r = runProgram(QStringLiteral("ffprobe"),
                                       {"-v", "error", "-show_entries",
                                        "stream=codec_type,codec_name,width,height:format=duration", "-of", "json",
                                        movie});
    // EXPECT lets the function go on after a failure: output that is not JSON parses to an empty
    // object, giving no streams and 0 seconds.
    EXPECT_EQ(r.exitCode, 0) << movie.toStdString() << ": " << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    Probe p;
    // Streams keep the order ffprobe lists them in, so a caller comparing the whole list also
    // checks that order.
    for (const QJsonValue &s : json["streams"].toArray()) {
        const QJsonObject stream = s.toObject();
        QString line = stream["codec_type"].toString() + ' ' + stream["codec_name"].toString();
        if (stream["codec_type"].toString() == "video")
            line += QStringLiteral(" %1x%2").arg(stream["width"].toInt()).arg(stream["height"].toInt());
        p.streams << line;
    }
    p.seconds = json["format"].toObject()["duration"].toString().toDouble();
    return p;
}

int pdfPages(const QString &pdf)
{
    const ProcessResult r = runProgram(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_EQ(r.exitCode, 0) << pdf.toStdString() << ": " << r.err.toStdString();
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(r.out));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void expectNoDisplayRefusal(const QString &command, const QString &folderOption, const QString &hint)
{
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    // The offscreen platform lets Qt start without a display, so the command can reach its own
    // check and message.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QS_QSDEV), {command, folderOption, dir.filePath("Library")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(error.contains("there is no X display")) << error.toStdString();
    EXPECT_TRUE(error.contains(hint)) << error.toStdString();
    // Only the temporary parent exists beforehand, so a Library folder here could only come from
    // the command.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Library")));
}

} // namespace e2e
