#pragma once

// Files that never end, for tests of readers that must not wait on them: a
// FIFO without a writer (opening it for reading blocks) and a link to
// /dev/zero (reading it never reaches an end).

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qstest {

inline void makeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

inline void linkToZero(const QString &path)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)) << path.toStdString();
}

// Runs work on a thread of its own and tells whether it finished within the
// deadline. When it did not, the FIFOs are opened for writing and closed again
// so that a reader blocked on one of them can end, and the thread is joined.
inline bool finishesWithin(std::chrono::milliseconds deadline, const std::function<void()> &work,
                           const QStringList &fifos = {})
{
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool inTime = done.wait_for(deadline) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        for (const QString &fifo : fifos) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    thread.join();
    done.get();
    return inTime;
}

} // namespace qstest
