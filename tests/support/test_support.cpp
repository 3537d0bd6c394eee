/*
 * Runs child programs with a time limit and gives tests two ways to make writes fail: a file size
 * limit of zero and a tiny tmpfs that can be filled up. The program runners share one local
 * function, which starts the process, closes its input, waits, and gathers output and exit state
 * into a ProcessResult. The two disk helpers undo their change in their destructors, so the effect
 * lasts as long as the object.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qstest {

QString fixturePath(const QString &name)
{
    return QDir(QStringLiteral(QS_SOURCE_DIR "/tests/fixtures")).filePath(name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

namespace {

ProcessResult run(QProcess &process, const QString &program, const QStringList &args, int timeoutMs)
{
    process.start(program, args);
    ProcessResult result;
    if (!process.waitForStarted(10000)) {
        result.err = "could not start " + program.toUtf8();
        return result;
    }
    // A child that reads its input gets end of file instead of waiting until the timeout.
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
        result.err = "timed out";
    }
    result.out = process.readAllStandardOutput();
    result.err += process.readAllStandardError();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace

ProcessResult runProgram(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess process;
    return run(process, program, args, timeoutMs);
}

ProcessResult rerunWithoutSessionBus(const QString &test, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QS_CHILD_WITHOUT_BUS"), QStringLiteral("1"));
    // A dead address rather than none: with the variable unset, D-Bus libraries look for the
    // user's bus in other places.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/qs-bus"));
    process.setProcessEnvironment(environment);
    // Both streams end up in result.out, so result.err holds only the messages run() adds itself.
    process.setProcessChannelMode(QProcess::MergedChannels);
    return run(process, QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test},
               timeoutMs);
}

bool withoutSessionBus() { return qEnvironmentVariableIsSet("QS_CHILD_WITHOUT_BUS"); }

ProcessResult runQsdev(const QStringList &args, int timeoutMs)
{
    return runProgram(QStringLiteral(QS_QSDEV), args, timeoutMs);
}

bool insideTestEnv()
{
    return !qEnvironmentVariableIsEmpty("QS_TEST_ENV");
}

NoFileGrowth::NoFileGrowth()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    softLimit_ = limit.rlim_cur;
    // SIGXFSZ kills the process by default; ignored, a write past the limit fails with EFBIG
    // instead. It is set before the limit drops so that no write in between can end the program.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit goes down: the hard one stays, so the destructor may raise it again
    // without privileges.
    limit.rlim_cur = 0;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot lower the file size limit");
}

NoFileGrowth::~NoFileGrowth()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(softLimit_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler_);
}

std::unique_ptr<SmallDisk> SmallDisk::mount(QString &whyNot, int kilobytes)
{
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("qs-small-disk-XXXXXX")));
    if (!dir.isValid()) {
        whyNot = QStringLiteral("no temporary folder");
        return nullptr;
    }
    // From here the SmallDisk takes over the folder; otherwise the QTemporaryDir would delete it
    // on return, with the disk mounted on it.
    dir.setAutoRemove(false);
    const QByteArray path = QFile::encodeName(dir.path());
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        whyNot = QStringLiteral("mounting a tmpfs was refused: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::rmdir(path.constData());
        return nullptr;
    }
    return std::unique_ptr<SmallDisk>(new SmallDisk(dir.path()));
}

SmallDisk::~SmallDisk()
{
    // Detaching works even while files on the disk are open; the folder can be removed only once
    // nothing is mounted on it.
    const QByteArray path = QFile::encodeName(path_);
    ::umount2(path.constData(), MNT_DETACH);
    ::rmdir(path.constData());
}

void SmallDisk::fill()
{
    const QByteArray filler = QFile::encodeName(QDir(path_).filePath(QStringLiteral(".filler")));
    // O_APPEND lets a second fill() go on after the existing filler when space was freed.
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot fill the small disk");
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // The last partial block: single bytes until none fits.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

} // namespace qstest
