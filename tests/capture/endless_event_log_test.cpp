/*
 * Checks that an event log which never ends, a FIFO without a writer or a link to endless zeros,
 * fails with FileError and doesn't hang the reader.
 */
#include "capture/event_log_document.h"
#include "platform/qs_error.h"
#include "support/endless_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(EventLogDocument, AnInputLogThatNeverEndsIsAFailureAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = QDir(dir.path()).filePath("events.json");
    const QString zero = QDir(dir.path()).filePath("zero.json");
    qstest::makeFifo(fifo);
    qstest::linkToZero(zero);
    // Both reads share the one-second limit.
    const auto read = [&] {
        EXPECT_THROW(qs::EventLogDocument::read(fifo), qs::FileError);
        EXPECT_THROW(qs::EventLogDocument::read(zero), qs::FileError);
    };
    EXPECT_TRUE(qstest::finishesWithin(1s, read, {fifo}));
}
