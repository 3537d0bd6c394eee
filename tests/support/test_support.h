#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qstest {

// The source tree's tests/fixtures folder joined with name.
QString fixturePath(const QString &name);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &data);

// Result of running a program to its end.
struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Runs the developer harness with args and waits (at most timeoutMs).
ProcessResult runQsdev(const QStringList &args, int timeoutMs = 120000);
ProcessResult runProgram(const QString &program, const QStringList &args, int timeoutMs = 120000);

// True when the test runs inside scripts/test-env (X display, sound server,
// session bus and keyring are there).
bool insideTestEnv();

} // namespace qstest
