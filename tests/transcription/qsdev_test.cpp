/*
 * Runs the developer harness's text and audio commands as a separate process and checks what they
 * print. run() executes a command and checks its exit code, and valueOf() picks a number from the
 * printed lines. The audio test speaks a text with known breaks into a movie, then compares sample
 * count and pauses with the measured length and those breaks.
 */
#include "media_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qstest;

namespace {

// Output and errors are joined, errors last, so that a test can look for an error message in the
// same string.
QString run(const QStringList &args, int expectedExit = 0)
{
    const ProcessResult r = runQsdev(args);
    EXPECT_EQ(r.exitCode, expectedExit) << r.err.toStdString();
    return QString::fromUtf8(r.out + r.err);
}

// Finds the first line made of the name, a space and a number. The space keeps a name from
// matching a longer one that begins with it. Text that is no number gives 0.
double valueOf(const QString &output, const QString &name)
{
    for (const QString &line : output.split('\n'))
        if (line.startsWith(name + ' '))
            return line.mid(name.size() + 1).toDouble();
    ADD_FAILURE() << "no " << name.toStdString() << " in " << output.toStdString();
    return -1;
}

// A spoken class: three phrases with two long breaks, muxed under a tiny video.
QString speechMovie(const QDir &dir, double *seconds)
{
    const QString wav = dir.filePath("speech.wav");
    const ProcessResult spoken = runProgram("espeak-ng", {"-m", "-w", wav,
        "<speak>Today we study sorting. <break time=\"2s\"/> Bubble sort compares neighbours. "
        "<break time=\"2500ms\"/> That is all.</speak>"});
    EXPECT_EQ(spoken.exitCode, 0) << spoken.err.toStdString();
    // The length depends on the voice, so it is measured. Unreadable output would give 0, which
    // the caller's check for more than 5 s catches.
    const ProcessResult probe = runProgram("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                       "default=nw=1:nk=1", wav});
    *seconds = probe.out.trimmed().toDouble();
    // The video is made one second longer than the speech, so with -shortest the sound decides
    // where the movie ends.
    return makeMovie(dir, "original.mov",
                     tinyVideo(*seconds + 1) + QStringList{"-i", wav, "-map", "0:v", "-map", "1:a", "-c:v", "libx264",
                                                           "-c:a", "aac", "-ar", "48000", "-shortest"});
}

} // namespace

TEST(QsdevTranscription, TextCommands)
{
    EXPECT_TRUE(run({"romanise", "समझना"}).startsWith("samajhna\n"));
    EXPECT_TRUE(run({"scripts", "फ़ंक्शन,"}).contains("hinglish: function,\thindi: function,"));
    const QString wer = run({"wer", "a b c", "a x c"});
    EXPECT_EQ(valueOf(wer, "substitutions"), 1);
    EXPECT_NEAR(valueOf(wer, "rate"), 1.0 / 3, 1e-4);
    // A missing argument exits with 2, unlike the 1 of a movie that can't be read.
    run({"wer", "only-one"}, 2);
}

TEST(QsdevTranscription, SamplesAndPausesOfASpokenMovie)
{
    QTemporaryDir dir;
    double seconds = 0;
    const QString movie = speechMovie(QDir(dir.path()), &seconds);
    ASSERT_GT(seconds, 5.0);

    const QString samples = run({"audio-samples", movie});
    EXPECT_NEAR(valueOf(samples, "samples"), seconds * 16000, 0.1 * 16000);
    EXPECT_GT(valueOf(samples, "peak"), 0.05);

    const QString pauses = run({"pauses", movie});
    // The two breaks between the phrases, about 2 s and 2.5 s long.
    const QStringList lines = pauses.split('\n', Qt::SkipEmptyParts);
    // One line per pause and a summary line; a third pause, say at the end of the speech, would
    // fail here. In a pause line the third field is the length in seconds.
    ASSERT_EQ(lines.size(), 3) << pauses.toStdString();
    EXPECT_EQ(lines[2], "2 pauses");
    EXPECT_NEAR(lines[0].split(' ')[2].toDouble(), 2.0, 0.3);
    EXPECT_NEAR(lines[1].split(' ')[2].toDouble(), 2.5, 0.3);

    EXPECT_TRUE(run({"audio-samples", QDir(dir.path()).filePath("missing.mov")}, 1)
                    .contains("The sound in this recording couldn't be read."));
}
