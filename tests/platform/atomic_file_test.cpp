/*
 * Checks that an atomic write either replaces the target completely or leaves the folder exactly
 * as it was. Writes are made to fail in three ways: a child process that may not grow files, a
 * folder in the target's place and a small disk filled to the brim. The successful cases cover
 * permissions and links. Nearly every test ends by listing the folder, because a forgotten
 * temporary file would not show in the target's own bytes.
 */
#include "platform/atomic_file.h"
#include "platform/qs_error.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qs;

namespace {

constexpr qsizetype kSmall = 3;
// 1 MiB, so that both a payload that fits easily in a write buffer and one far larger are tried.
constexpr qsizetype kLarge = qsizetype(1) << 20;

QStringList entries(const QString &folder)
{
    // Hidden and system entries are included so that a leftover with a dot name or a dangling link
    // is listed too. Sorting by name makes the list comparable to a fixed one.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Small payloads are where a buffered writer used to lose the final flush.
TEST(AtomicFile, AWriteThatCannotGrowAFileFailsAndKeepsTheOldBytes)
{
    struct Case {
        qsizetype size;
        bool existing;
    };
    for (const Case c : {Case{kSmall, false}, Case{kSmall, true}, Case{kLarge, false}, Case{kLarge, true}}) {
        SCOPED_TRACE(testing::Message() << c.size << (c.existing ? " over an existing file" : " as a new file"));
        QTemporaryDir dir;
        const QString path = dir.filePath("notes.json");
        const QByteArray old = "{\"old\": true}\n";
        if (c.existing)
            qstest::writeFile(path, old);
        // A file-size limit applies to the whole process, so the write runs in a child; set here,
        // it would also hit the files of the test program itself.
        const auto child = qstest::runProgram(QStringLiteral(QS_ATOMIC_WRITE_CHILD), {path, QString::number(c.size)});
        EXPECT_FALSE(child.crashed);
        // The child returns 1 only for a FileError. A 0 means the write reported success, and a 2
        // means the child could not set up its limit or got the wrong arguments.
        EXPECT_EQ(child.exitCode, 1) << "the write said it succeeded";
        EXPECT_TRUE(child.err.contains("ran out of space")) << child.err.toStdString();
        if (c.existing) {
            EXPECT_EQ(qstest::readFile(path), old);
        }
        // A failed first write must leave no file at all, not even an empty one under the final
        // name.
        EXPECT_EQ(entries(dir.path()), c.existing ? QStringList{"notes.json"} : QStringList{});
    }
}

TEST(AtomicFile, AWriteThatFitsReplacesTheFileAndKeepsItsPermissions)
{
    for (const qsizetype size : {kSmall, kLarge}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath("reels.json");
        qstest::writeFile(path, "old");
        // Owner read and write is mode 0600. The replacement is a new file, so the mode has to be
        // carried over deliberately.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray data(size, 'n');
        writeFileAtomically(path, data);
        EXPECT_EQ(qstest::readFile(path), data);
        struct stat written {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
        // The mask removes the file-type bits that st_mode also holds.
        EXPECT_EQ(written.st_mode & 0777, 0600u);
        EXPECT_EQ(entries(dir.path()), QStringList{"reels.json"});
    }
}

// A link in the target's place is replaced, never written through.
TEST(AtomicFile, ALinkInPlaceIsReplacedAndItsTargetStaysUnchanged)
{
    // A link to a file, one to nothing and one to a folder: following them would overwrite the
    // file, create the missing one or put something into the folder.
    enum class Link { toFile, dangling, toFolder };
    for (const Link kind : {Link::toFile, Link::dangling, Link::toFolder}) {
        SCOPED_TRACE(int(kind));
        QTemporaryDir outside;
        QTemporaryDir folder;
        const QString outsideFile = outside.filePath("precious.txt");
        qstest::writeFile(outsideFile, "precious");
        QString target = outsideFile;
        if (kind == Link::dangling)
            target = outside.filePath("missing.txt");
        else if (kind == Link::toFolder)
            target = outside.path();
        const QString path = folder.filePath("meta.json");
        // Stops here if the link cannot be made, since the write would then only create an
        // ordinary file and the checks below would prove nothing.
        ASSERT_TRUE(QFile::link(target, path));

        writeFileAtomically(path, "new");
        const QFileInfo info(path);
        // isFile follows links and would also be true for a link to a file, so the link itself is
        // ruled out first.
        EXPECT_FALSE(info.isSymLink());
        EXPECT_TRUE(info.isFile());
        EXPECT_EQ(qstest::readFile(path), "new");
        EXPECT_EQ(qstest::readFile(outsideFile), "precious");
        // Catches writing through the dangling link, which would add missing.txt, and anything
        // left in the linked folder.
        EXPECT_EQ(entries(outside.path()), QStringList{"precious.txt"});
        EXPECT_EQ(entries(folder.path()), QStringList{"meta.json"});
    }
}

TEST(AtomicFile, AFolderInPlaceIsNeverReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Notes.pdf");
    // The folder has content, so the check after the failed write can tell that the same folder is
    // still there.
    ASSERT_TRUE(QDir().mkpath(QDir(path).filePath("inside")));
    EXPECT_THROW(writeFileAtomically(path, "new"), FileError);
    EXPECT_TRUE(QFileInfo(QDir(path).filePath("inside")).isDir());
    EXPECT_EQ(entries(dir.path()), QStringList{"Notes.pdf"});
}

TEST(AtomicFile, AFullDiskFailsTheWriteAndKeepsTheOldBytes)
{
    QString whyNot;
    const auto disk = qstest::SmallDisk::mount(whyNot);
    // A small disk cannot be mounted on every machine; the test is then skipped with the reason
    // instead of failing.
    if (!disk)
        GTEST_SKIP() << whyNot.toStdString();
    const QString path = QDir(disk->path()).filePath("reels.json");
    const QByteArray old = "{\"clips\": []}\n";
    qstest::writeFile(path, old);
    // The order matters: the old file has to be written while there is still room, and the disk
    // filled afterwards.
    disk->fill();
    for (const qsizetype size : {kSmall, kLarge}) {
        SCOPED_TRACE(size);
        // A plain throw check could not look at the error, and both the readable message and the
        // system's own reason in the detail are tested.
        try {
            writeFileAtomically(path, QByteArray(size, 'n'));
            ADD_FAILURE() << "the write said it succeeded";
        } catch (const FileError &error) {
            EXPECT_TRUE(error.message().contains("ran out of space")) << error.what();
            EXPECT_TRUE(error.detail().contains("No space left on device")) << error.detail().toStdString();
        }
        EXPECT_EQ(qstest::readFile(path), old);
        // The filler stays between the two rounds, so the disk is still full for the large
        // payload, and no temporary file may join the list.
        EXPECT_EQ(entries(disk->path()), (QStringList{".filler", "reels.json"}));
    }
}
