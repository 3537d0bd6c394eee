/*
 * Runs the command line tool as a separate process and checks its "sheet" command by exit code,
 * output and the image files it leaves. It lists the sheets first, then writes two of them into a
 * temporary directory, then asks for one that does not exist.
 */
#include "support/test_support.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SheetCommand, ListsAndWritesBothScales)
{
    const qstest::ProcessResult list = qstest::runQsdev({QStringLiteral("sheet"), QStringLiteral("--list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    // The two spaces after the name make sure it ends there, so a longer name that starts the same
    // way does not count.
    for (const char *name : {"buttons", "chips", "containers", "messages", "permission-rows", "icons", "pills", "progress",
                             "ink-controls", "record-button", "shared-controls"})
        EXPECT_TRUE(list.out.contains(QByteArray(name) + "  ")) << name;

    QTemporaryDir dir;
    const qstest::ProcessResult run = qstest::runQsdev(
        {QStringLiteral("sheet"), QStringLiteral("chips"), QStringLiteral("icons"), QStringLiteral("--out"), dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const QString &name : {QStringLiteral("chips"), QStringLiteral("icons")}) {
        const QImage one(dir.filePath(name + QStringLiteral(".png")));
        const QImage two(dir.filePath(name + QStringLiteral("@2x.png")));
        ASSERT_FALSE(one.isNull());
        ASSERT_FALSE(two.isNull());
        // QImage gives its size in pixels, so the @2x file must have exactly twice the width and
        // height.
        EXPECT_EQ(two.size(), one.size() * 2);
    }

    const qstest::ProcessResult unknown =
        qstest::runQsdev({QStringLiteral("sheet"), QStringLiteral("nothing"), QStringLiteral("--out"), dir.path()});
    // An unknown name has to fail with code 2 and must not leave an image behind.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nothing.png"))));
}
