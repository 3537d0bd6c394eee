#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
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
    bool finished = false; // false: started but killed when the time was up
};

// Runs the developer harness with args and waits (at most timeoutMs).
ProcessResult runQsdev(const QStringList &args, int timeoutMs = 120000);
ProcessResult runProgram(const QString &program, const QStringList &args, int timeoutMs = 120000);

// Runs one test of this test program again (test: "Suite.Name") in a child
// whose session bus does not exist, where withoutSessionBus() is true; its
// output and errors together in out.
ProcessResult rerunWithoutSessionBus(const QString &test, int timeoutMs);
bool withoutSessionBus();

// True when the test runs inside scripts/test-env (X display, sound server,
// session bus and keyring are there).
bool insideTestEnv();

// While it lives, no file of this process can grow: every write fails with
// EFBIG, also for the super-user (the size limit is lowered, SIGXFSZ ignored).
class NoFileGrowth {
public:
    NoFileGrowth();
    NoFileGrowth(const NoFileGrowth &) = delete;
    NoFileGrowth &operator=(const NoFileGrowth &) = delete;
    ~NoFileGrowth();

private:
    unsigned long long softLimit_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// A small tmpfs mounted over a temporary folder, to be filled up with fill().
// mount() answers null with the reason when the system refuses the mount.
class SmallDisk {
public:
    static std::unique_ptr<SmallDisk> mount(QString &whyNot, int kilobytes = 512);
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    ~SmallDisk();

    const QString &path() const { return path_; }
    // Writes a filler file until the disk has no room left.
    void fill();

private:
    explicit SmallDisk(QString path) : path_(std::move(path)) {}
    QString path_;
};

} // namespace qstest
