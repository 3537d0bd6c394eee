#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <stdexcept>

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

ProcessResult runProgram(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess process;
    process.start(program, args);
    ProcessResult result;
    if (!process.waitForStarted(10000)) {
        result.err = "could not start " + program.toUtf8();
        return result;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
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

ProcessResult runQsdev(const QStringList &args, int timeoutMs)
{
    return runProgram(QStringLiteral(QS_QSDEV), args, timeoutMs);
}

bool insideTestEnv()
{
    return !qEnvironmentVariableIsEmpty("QS_TEST_ENV");
}

} // namespace qstest
