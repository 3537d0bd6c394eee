#include "platform/atomic_file.h"

#include "platform/qs_error.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // QSaveFile falls back to writing in place when it cannot make a temporary
    // file beside the target; that would break the promise of an intact old file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, file.errorString()));
    if (file.write(data) != data.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, why));
    }
    if (!file.commit())
        throw FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, file.errorString()));
}

bool readWholeFile(const QString &path, QByteArray &out, qint64 maxBytes)
{
    // Not blocking: opening a FIFO for reading would wait for a writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // Only a regular file ends: a FIFO, a device such as /dev/zero or a socket may not.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return false;
    // The file may grow while it is read: one byte past the cap tells.
    QByteArray data;
    data.resize(qsizetype(std::min<qint64>(qint64(info.st_size), maxBytes) + 1));
    qint64 filled = 0;
    while (true) {
        if (filled == data.size()) {
            if (filled > maxBytes)
                return false;
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, std::max<qint64>(filled * 2, 4096))));
        }
        const ssize_t n = ::read(fd, data.data() + filled, std::size_t(data.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > maxBytes)
        return false;
    data.truncate(qsizetype(filled));
    out = std::move(data);
    return true;
}

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace qs
