/*
 * Checks that whole-file reading accepts regular files up to a byte cap and refuses the rest
 * without hanging. The first test walks the cap's edges and a file whose reported size is wrong.
 * The second gives a FIFO and a link to an endless device to the reader, the file-type check and
 * the movie opener, all under one time limit.
 */
#include "platform/atomic_file.h"
#include "platform/ffmpeg.h"
#include "platform/qs_error.h"
#include "support/endless_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

void write(const QString &path, const QByteArray &data)
{
    // A failed assertion here ends only this helper; the calling test records the failure but goes
    // on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(data), data.size());
}

} // namespace

TEST(ReadWholeFile, RegularFilesUpToTheCap)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    write(d.filePath("ten"), "0123456789");
    write(d.filePath("empty"), {});
    d.mkdir("folder");
    // The cap is inclusive: ten bytes pass at 10 and fail at 9, and an empty file passes even at
    // 0. A file over the cap is refused, not cut short.
    const struct {
        const char *name;
        qint64 cap;
        bool reads;
    } cases[] = {
        {"ten", 10, true}, {"ten", 100, true}, {"ten", 9, false}, {"empty", 0, true},
        {"folder", 100, false}, {"missing", 100, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
        // A marker value, so that an output cleared or partly filled by a failed read can be told
        // from one left alone.
        QByteArray data = "left";
        EXPECT_EQ(qs::readWholeFile(d.filePath(c.name), data, c.cap), c.reads);
        if (c.reads)
            EXPECT_EQ(data, c.name == std::string("ten") ? QByteArray("0123456789") : QByteArray());
        else
            EXPECT_EQ(data, "left") << "a failed read leaves the output alone";
    }
    // A regular file that says it is empty but has content is read to its end.
    QByteArray status;
    // Files under /proc report size 0, so a reader that trusted the reported size would return
    // nothing here.
    ASSERT_TRUE(qs::readWholeFile("/proc/self/status", status, 1 << 20));
    EXPECT_TRUE(status.contains("Name:"));
    EXPECT_FALSE(qs::readWholeFile("/proc/self/status", status, 8)) << "and still only up to the cap";
}

TEST(ReadWholeFile, FilesThatNeverEndAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = QDir(dir.path()).filePath("fifo");
    const QString zero = QDir(dir.path()).filePath("zero");
    qstest::makeFifo(fifo);
    qstest::linkToZero(zero);
    write(QDir(dir.path()).filePath("movie.mov"), "not a movie");

    // Opening a FIFO for reading normally waits until someone opens it for writing, so a missing
    // type check would hang instead of fail.
    const auto readAll = [&] {
        QByteArray data;
        EXPECT_FALSE(qs::readWholeFile(fifo, data));
        EXPECT_FALSE(qs::readWholeFile(zero, data));
        EXPECT_FALSE(qs::isRegularFile(fifo));
        EXPECT_FALSE(qs::isRegularFile(zero));
        EXPECT_FALSE(qs::isRegularFile(dir.path()));
        // The content is no movie, yet the check passes: it judges the kind of file, not what is
        // in it.
        EXPECT_TRUE(qs::isRegularFile(QDir(dir.path()).filePath("movie.mov")));
        // A movie is opened only when it is a regular file.
        EXPECT_THROW(qs::av::openInput(QFile::encodeName(fifo).toStdString()), qs::av::AvError);
        EXPECT_THROW(qs::av::openInput(QFile::encodeName(zero).toStdString()), qs::av::AvError);
    };
    // All the refusals together get one second, which turns a hang into a failed expectation.
    EXPECT_TRUE(qstest::finishesWithin(1s, readAll, {fifo}));
}
